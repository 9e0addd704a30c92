#include "text_table_reader.h"

#include "win1252.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

namespace {
using Rows = std::vector<QStringList>;
}

// The ";" layout: no quoting, a trailing separator adds no field, two in a row an empty one.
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
        { "quotes are text", "\"Name\";Phone\n\"Ana, Rita\";1\n", { "\"Name\"", "Phone" },
            { { "\"Ana, Rita\"", "1" } } },
        { "more and fewer fields", "A;B\n1;2;3\n1\n", { "A", "B" }, { { "1", "2", "3" }, { "1" } } },
        { "header only", "Name;Mobile Phone\r\n", { "Name", "Mobile Phone" }, {} },
        { "blank line is a row", "Name\n\nAna\n", { "Name" }, { {}, { "Ana" } } },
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
