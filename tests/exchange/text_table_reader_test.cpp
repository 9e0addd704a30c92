#include "text_table_reader.h"

#include "qt_printers.h"
#include "win1252.h"

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<QStringList>;

struct Read {
    ReadFailure failure = ReadFailure::None;
    SheetTable table;
    QList<qint64> unclosedQuoteLines;
};

// Every row through the streaming reader, as the import reads them.
Read readAll(const QByteArray &bytes, const TextReadOptions &options = {})
{
    TextTableReader reader = TextTableReader::ofBytes(bytes);
    reader.setOptions(options);
    Read read;
    read.failure = reader.start();
    read.table.columnNames = reader.columnNames();
    QStringList row;
    while (reader.next(row))
        read.table.rows.push_back(row);
    if (read.failure == ReadFailure::None)
        read.failure = reader.failure();
    read.unclosedQuoteLines = reader.unclosedQuoteLines();
    return read;
}

} // namespace

// The ";" layout: a trailing separator adds no field, two in a row an empty one.
TEST(TextTableReaderTest, SemicolonLinesCutAsWritten)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        QStringList columns;
        Rows rows;
    };
    const Case cases[] = {
        { "trailing separator", "Nome;Telemovel;\r\nAna;912;\r\n", { "Nome", "Telemovel" },
            { { "Ana", "912" } } },
        { "empty fields", "A;B;C\n;x;;\n", { "A", "B", "C" }, { { "", "x", "" } } },
        { "quoted fields", "\"Name\";Phone\n\"Ana; Rita\";1\n", { "Name", "Phone" },
            { { "Ana; Rita", "1" } } },
        { "more and fewer fields", "A;B\n1;2;3\n1\n", { "A", "B" }, { { "1", "2", "3" }, { "1" } } },
        { "header only", "Name;Mobile Phone\r\n", { "Name", "Mobile Phone" }, {} },
        { "blank line gives no row", "Name\n\nAna\n", { "Name" }, { { "Ana" } } },
        { "one column", "Name\nAna\n", { "Name" }, { { "Ana" } } },
        { "mixed line ends", "A;B\rx;y\r\nz;w", { "A", "B" }, { { "x", "y" }, { "z", "w" } } },
    };
    for (const Case &c : cases) {
        SheetTable table;
        ASSERT_EQ(TextTableReader::read(c.bytes, table), ReadFailure::None) << c.what;
        EXPECT_EQ(table.columnNames, c.columns) << c.what;
        EXPECT_EQ(table.rows, c.rows) << c.what;
    }
}

// Headers with no ";" but a "," or a tab are quoted CSV, as address books and spreadsheets export.
TEST(TextTableReaderTest, CommaAndTabFilesReadAsQuotedCsv)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        QStringList columns;
        Rows rows;
    };
    const Case cases[] = {
        { "address book export",
            "First Name,Last Name,Mobile Phone,Notes\r\n"
            "Ana,\"Silva, Jr.\",+351 912 000 111,\"said \"\"hi\"\"\r\ntwice\"\r\n"
            "Rui,,0044 20 7000 0000,\r\n",
            { "First Name", "Last Name", "Mobile Phone", "Notes" },
            { { "Ana", "Silva, Jr.", "+351 912 000 111", "said \"hi\"\r\ntwice" },
                { "Rui", "", "0044 20 7000 0000", "" } } },
        { "quoted header with a semicolon inside", "\"Name\",\"Notes; misc\"\nAna,x\n",
            { "Name", "Notes; misc" }, { { "Ana", "x" } } },
        { "tabs", "Name\tPhone\nAna\t1\n\nRui\t2", { "Name", "Phone" }, { { "Ana", "1" }, { "Rui", "2" } } },
    };
    for (const Case &c : cases) {
        SheetTable table;
        ASSERT_EQ(TextTableReader::read(c.bytes, table), ReadFailure::None) << c.what;
        EXPECT_EQ(table.columnNames, c.columns) << c.what;
        EXPECT_EQ(table.rows, c.rows) << c.what;
    }
}

TEST(TextTableReaderTest, EncodingFoundFromTheBytes)
{
    const QString text = QStringLiteral("Nome;Telemóvel\r\nJosé Águas;912\r\n");
    QByteArray utf16le("\xFF\xFE");
    for (const QChar c : text)
        utf16le += char(c.unicode() & 0xFF), utf16le += char(c.unicode() >> 8);
    QByteArray utf16be("\xFE\xFF");
    for (const QChar c : text)
        utf16be += char(c.unicode() >> 8), utf16be += char(c.unicode() & 0xFF);
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    const Case cases[] = {
        { "Windows-1252", Win1252::encode(text) },
        { "UTF-8", text.toUtf8() },
        { "UTF-8 with a byte order mark", "\xEF\xBB\xBF" + text.toUtf8() },
        { "UTF-16 little-endian", utf16le },
        { "UTF-16 big-endian", utf16be },
    };
    for (const Case &c : cases) {
        SheetTable table;
        ASSERT_EQ(TextTableReader::read(c.bytes, table), ReadFailure::None) << c.what;
        EXPECT_EQ(table.columnNames, QStringList({ "Nome", "Telemóvel" })) << c.what;
        EXPECT_EQ(table.rows, Rows({ { "José Águas", "912" } })) << c.what;
    }
}

TEST(TextTableReaderTest, EmptyAndBinaryBytesAreRefused)
{
    SheetTable table;
    EXPECT_EQ(TextTableReader::read(QByteArray(), table), ReadFailure::Empty);
    EXPECT_EQ(TextTableReader::read(QByteArray("Name\0\x01\x02", 6), table), ReadFailure::NotText);
    EXPECT_TRUE(table.columnNames.isEmpty());
    // A byte order mark alone is an empty text, not an error.
    EXPECT_EQ(TextTableReader::read("\xEF\xBB\xBF", table), ReadFailure::None);
    EXPECT_TRUE(table.columnNames.isEmpty());
}

// The separator is the one that cuts the first lines alike, not the first one the header holds;
// a quote opens a field only at its start.
TEST(TextTableReaderTest, SeparatorFoundFromSeveralLines)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        QStringList columns;
        Rows rows;
    };
    const Case cases[] = {
        { "tabs, a comma in the header", "Name\tNotes, misc\tPhone\nAna\tx\t1\nRui\ty\t2\n",
            { "Name", "Notes, misc", "Phone" }, { { "Ana", "x", "1" }, { "Rui", "y", "2" } } },
        { "one quoted column", "\"Name\"\n\"Ana Silva\"\n\"Silva, Rui\"\n", { "Name" },
            { { "Ana Silva" }, { "Silva, Rui" } } },
        { "one column, commas in names", "Name\nSilva, Ana\nCosta, Rui\n", { "Name" },
            { { "Silva, Ana" }, { "Costa, Rui" } } },
        { "semicolons, commas in names", "Name;Phone\nSilva, Ana;1\nCosta, Rui;2\n", { "Name", "Phone" },
            { { "Silva, Ana", "1" }, { "Costa, Rui", "2" } } },
        { "pipes", "Name|Phone\nAna|1\n", { "Name", "Phone" }, { { "Ana", "1" } } },
        { "a quote inside a field", "Name,Phone\nAna O\"Neil,1\nRui,2\n", { "Name", "Phone" },
            { { "Ana O\"Neil", "1" }, { "Rui", "2" } } },
    };
    for (const Case &c : cases) {
        const Read read = readAll(c.bytes);
        ASSERT_EQ(read.failure, ReadFailure::None) << c.what;
        EXPECT_EQ(read.table.columnNames, c.columns) << c.what;
        EXPECT_EQ(read.table.rows, c.rows) << c.what;
    }
}

// A quote never closed is read as written up to its line end, and its line is named; the rows
// after it are rows of their own.
TEST(TextTableReaderTest, UnclosedQuoteTakesOnlyItsLine)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        Rows rows;
        QList<qint64> lines;
    };
    const Case cases[] = {
        { "open to the end", "Name;Phone\r\nAna;912\r\n\"Rui;913\r\nRita;914\r\n",
            { { "Ana", "912" }, { "\"Rui", "913" }, { "Rita", "914" } }, { 3 } },
        { "closed lines later by another field", "Name,Phone\n\"Ana,1\nRui,2\n\"Rita\",3\n",
            { { "\"Ana", "1" }, { "Rui", "2" }, { "Rita", "3" } }, { 2 } },
        { "a line break inside quotes is kept", "Name,Notes\n\"Ana\",\"a\nb\"\nRui,c\n",
            { { "Ana", "a\nb" }, { "Rui", "c" } }, {} },
    };
    for (const Case &c : cases) {
        const Read read = readAll(c.bytes);
        ASSERT_EQ(read.failure, ReadFailure::None) << c.what;
        EXPECT_EQ(read.table.rows, c.rows) << c.what;
        EXPECT_EQ(read.unclosedQuoteLines, c.lines) << c.what;
    }
    // A quote open longer than any record can be does not hold the rest of a large file either.
    QByteArray large = "Name;Phone\n\"Ana;1\n";
    for (int i = 0; i < 120000; ++i)
        large += "Person " + QByteArray::number(i) + ";" + QByteArray::number(910000000 + i) + "\n";
    const Read read = readAll(large);
    ASSERT_EQ(read.failure, ReadFailure::None);
    ASSERT_EQ(read.table.rows.size(), 120001u);
    EXPECT_EQ(read.table.rows.front(), QStringList({ "\"Ana", "1" }));
    EXPECT_EQ(read.table.rows.back(), QStringList({ "Person 119999", "910119999" }));
    EXPECT_EQ(read.unclosedQuoteLines, QList<qint64>({ 2 }));
}

// Binary data holds control characters a text never has, with or without zero bytes.
TEST(TextTableReaderTest, BinaryWithoutZeroBytesIsRefused)
{
    QByteArray noise;
    quint32 state = 12345;
    for (int i = 0; i < 20000; ++i) {
        state = state * 1103515245u + 12345u;
        const char byte = char(state >> 24);
        noise += byte == '\0' ? '\x01' : byte;
    }
    EXPECT_EQ(readAll(noise).failure, ReadFailure::NotText);
    EXPECT_TRUE(readAll(noise).table.rows.empty());
    // An old end-of-file mark or a form feed leaves a text a text.
    EXPECT_EQ(readAll("Name;Phone\r\nAna;912\r\n\f\r\n\x1A").failure, ReadFailure::None);
}

// What the user chooses replaces what was found.
TEST(TextTableReaderTest, ChosenOptionsOverrideWhatIsFound)
{
    using Encoding = TextReadOptions::Encoding;
    const QString text = QStringLiteral("Nome;Telemóvel\r\nJosé, Ana;912\r\n");
    QByteArray utf16be;
    for (const QChar c : text)
        utf16be += char(c.unicode() >> 8), utf16be += char(c.unicode() & 0xFF);
    struct Case {
        const char *what;
        QByteArray bytes;
        TextReadOptions options;
        QStringList columns;
        Rows rows;
    };
    const Case cases[] = {
        { "comma chosen", text.toUtf8(), { Encoding::Detected, u',', true }, { "Nome;Telemóvel" },
            { { "José", " Ana;912" } } },
        { "Windows-1252 chosen for UTF-8", text.toUtf8(), { Encoding::Windows1252, {}, true },
            { "Nome", "TelemÃ³vel" }, { { "JosÃ©, Ana", "912" } } },
        { "ISO-8859-1 and Windows-1252 differ", "Nome;Valor\r\nA;\x80\r\n", { Encoding::Latin1, {}, true },
            { "Nome", "Valor" }, { { "A", QString(QChar(0x80)) } } },
        { "Windows-1252 euro", "Nome;Valor\r\nA;\x80\r\n", { Encoding::Windows1252, {}, true },
            { "Nome", "Valor" }, { { "A", "€" } } },
        { "UTF-16 without a byte order mark", utf16be, { Encoding::Utf16, {}, true }, { "Nome", "Telemóvel" },
            { { "José, Ana", "912" } } },
        { "UTF-16 found without a mark", utf16be, { Encoding::Detected, {}, true }, { "Nome", "Telemóvel" },
            { { "José, Ana", "912" } } },
        { "no header row", text.toUtf8(), { Encoding::Detected, {}, false }, {},
            { { "Nome", "Telemóvel" }, { "José, Ana", "912" } } },
    };
    for (const Case &c : cases) {
        const Read read = readAll(c.bytes, c.options);
        ASSERT_EQ(read.failure, ReadFailure::None) << c.what;
        EXPECT_EQ(read.table.columnNames, c.columns) << c.what;
        EXPECT_EQ(read.table.rows, c.rows) << c.what;
    }
}

// Read in pieces, a file gives what it gives read whole: characters and line ends cut at a
// piece's edge, quoted line breaks, and a Windows-1252 letter far past the part that looked
// like UTF-8.
TEST(TextTableReaderTest, StreamReadsAcrossPieces)
{
    for (int shift = 0; shift < 4; ++shift) {
        QByteArray bytes = "Name;Notes\r\n" + QByteArray(shift, 'x');
        Rows expected;
        for (int i = 0; bytes.size() < 3 * TextTableReader::chunkBytes; ++i) {
            const QString name = QStringLiteral("Conceição € %1 çççç").arg(i);
            bytes += name.toUtf8() + ";\"a\r\nb\"\r\n";
            expected.push_back({ name, "a\r\nb" });
        }
        expected.front().first().prepend(QString(shift, u'x'));
        const Read read = readAll(bytes);
        ASSERT_EQ(read.failure, ReadFailure::None) << shift;
        ASSERT_EQ(read.table.rows.size(), expected.size()) << shift;
        EXPECT_EQ(read.table.rows, expected) << shift;
    }
    QByteArray late = "Name;Phone\r\n";
    while (late.size() < 2 * TextTableReader::chunkBytes)
        late += "Ana;912\r\n";
    late += "Jos\xE9;913\r\n";
    const Read read = readAll(late);
    ASSERT_EQ(read.failure, ReadFailure::None);
    EXPECT_EQ(read.table.rows.back(), QStringList({ QStringLiteral("José"), "913" }));
}

// A reader that reuses one list, as the counting pass does, gets each record whole whatever
// the width of the one before; a field the reader kept keeps its text while more are read.
TEST(TextTableReaderTest, OneListReadsRecordsOfEveryWidth)
{
    const QByteArray bytes = "Name;Phone;Notes\r\n"
                             "Ana Rita Conceição;912;long notes here\r\n"
                             "Rui\r\n"
                             "\"\";\"Jo\"\"e\";\r\n"
                             ";;x\r\n"
                             "Bea;\"9\r\n13\";y\r\n"
                             "Eva;914;z\r\n";
    const Rows expected = { { QStringLiteral("Ana Rita Conceição"), "912", "long notes here" }, { "Rui" },
        { "", "Jo\"e" }, { "", "", "x" }, { "Bea", "9\r\n13", "y" }, { "Eva", "914", "z" } };
    TextTableReader reader = TextTableReader::ofBytes(bytes);
    ASSERT_EQ(reader.start(), ReadFailure::None);
    QStringList row;
    Rows read;
    QString kept;
    while (reader.next(row)) {
        read.push_back({});
        for (const QString &field : std::as_const(row))
            read.back() << QString(field.constData(), field.size());
        if (kept.isNull())
            kept = row.front();
    }
    EXPECT_EQ(read, expected);
    EXPECT_EQ(kept, expected.front().front());
}

// Every byte of a Windows-1252 file reads as the code page gives it, in a file read as
// Windows-1252 by choice and in one whose later part turns out not to be UTF-8.
TEST(TextTableReaderTest, Windows1252BytesReadAsTheCodePage)
{
    QByteArray bytes;
    for (int byte = 0x20; byte < 0x100; ++byte) {
        if (byte != ';' && byte != '"' && byte != 0x7F)
            bytes += char(byte);
    }
    const QString expected = Win1252::decode(bytes);
    QByteArray late = "Name;Notes\r\n";
    while (late.size() < 2 * TextTableReader::chunkBytes)
        late += "Ana;912\r\n";
    for (const QByteArray &head : { QByteArray("Name;Notes\r\n"), late }) {
        const TextReadOptions chosen { TextReadOptions::Encoding::Windows1252, {}, true };
        const Read read = readAll(head + "A;" + bytes + "\r\n", head == late ? TextReadOptions() : chosen);
        ASSERT_EQ(read.failure, ReadFailure::None);
        EXPECT_EQ(read.table.rows.back(), QStringList({ "A", expected })) << head.size();
    }
}
