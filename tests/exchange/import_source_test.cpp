#include "cell_text.h"
#include "import_source.h"
#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <xlsxwriter.h>

namespace {

QString fixture(const char *name)
{
    return QDir(QStringLiteral(SENDALIX_EXCHANGE_FIXTURES)).filePath(QString::fromLatin1(name));
}

QByteArray fixtureBytes(const char *name)
{
    QFile file(fixture(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString writeFile(const QTemporaryDir &dir, const char *name, const QByteArray &bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

} // namespace

// Workbooks saved by an office suite: two sheets, a numeric phone column, a text phone with a
// leading "+" or "0", an accented name, a date, a decimal and empty cells.
TEST(ImportSourceTest, WorkbooksFromAnOfficeSuiteReadAsTheUserSeesThem)
{
    for (const char *name : { "contacts.xls", "contacts.xlsx", "contacts.ods" }) {
        ImportSource source = ImportSource::open(fixture(name));
        ASSERT_EQ(source.failure, ReadFailure::None) << name;
        ASSERT_TRUE(source.isWorkbook()) << name;
        EXPECT_EQ(source.workbook->sheetNames(), QStringList({ "People", "Work" })) << name;

        SheetTable people;
        ASSERT_EQ(source.workbook->readSheet(0, people), ReadFailure::None) << name;
        EXPECT_EQ(people.columnNames, QStringList({ "Name", "Mobile Phone", "Birthday", "Score" })) << name;
        ASSERT_EQ(people.rows.size(), 4u) << name;
        EXPECT_EQ(people.rows[0], QStringList({ "José Águas", "912345678", "1980-03-14", "2.5" })) << name;
        EXPECT_EQ(people.rows[1], QStringList({ "Ana Silva", "+351912000111", "", "7" })) << name;
        EXPECT_EQ(people.rows[2].value(0), "Rui Lopes") << name;
        EXPECT_EQ(people.rows[2].value(1), "") << name;
        EXPECT_EQ(people.rows[3].value(0), "") << name;
        EXPECT_EQ(people.rows[3].value(1), "0044207000000") << name;

        SheetTable work;
        ASSERT_EQ(source.workbook->readSheet(1, work), ReadFailure::None) << name;
        EXPECT_EQ(work.columnNames, QStringList({ "Nome", "Telemovel" })) << name;
        ASSERT_EQ(work.rows.size(), 1u) << name;
        EXPECT_EQ(work.rows[0], QStringList({ "Çelik Öz", "961000222" })) << name;
    }
}

// The content decides between workbook and text, whatever the name says.
TEST(ImportSourceTest, ContentDecidesBetweenWorkbookAndText)
{
    QTemporaryDir dir;
    struct Case {
        const char *name;
        QByteArray bytes;
        bool workbook;
    };
    const Case cases[] = {
        { "list.xls.txt", "Name;Mobile Phone\r\nAna;912\r\n", false },
        { "people.csv", fixtureBytes("contacts.xls"), true },
        { "people.ods", fixtureBytes("contacts.xlsx"), true },
        { "people.txt", fixtureBytes("contacts.ods"), true },
        // A row's properties inside a column style once made the reader abort.
        { "styles.ods", fixtureBytes("row_properties_in_column_style.ods"), true },
    };
    for (const Case &c : cases) {
        ImportSource source = ImportSource::open(writeFile(dir, c.name, c.bytes));
        EXPECT_EQ(source.failure, ReadFailure::None) << c.name;
        EXPECT_EQ(source.isWorkbook(), c.workbook) << c.name;
        if (!c.workbook) {
            EXPECT_EQ(source.text.rows.size(), 1u) << c.name;
        }
    }
}

// Bad input gets a reason and nothing else: no workbook, no rows.
TEST(ImportSourceTest, BadFilesGiveAReasonAndNothingHalfRead)
{
    QTemporaryDir dir;
    QByteArray binary;
    for (int i = 0; i < 600; ++i)
        binary += char(i * 37 % 256);
    // Compressed or encrypted data need not hold a zero byte.
    QByteArray noise;
    for (int i = 0; i < 6000; ++i)
        noise += char(1 + (i * 7919 + i / 13) % 255);
    const QByteArray xlsx = fixtureBytes("contacts.xlsx");
    // A zip entry declaring 768 MiB unpacked: liborcus would unpack it whole.
    QByteArray bomb = xlsx;
    const qsizetype directoryEntry = bomb.indexOf(QByteArray("PK\x01\x02", 4));
    bomb.replace(directoryEntry + 24, 4, QByteArray("\x00\x00\x00\x30", 4));
    // One declaring a packed size of 4 GiB: liborcus would set that much aside to read it.
    QByteArray packedLie = xlsx;
    packedLie.replace(directoryEntry + 20, 4, QByteArray("\xED\xFF\xFF\xFF", 4));
    // An encrypted workbook is a compound file holding an encrypted package stream.
    QByteArray encrypted("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    encrypted += QByteArray(504, '\0') + QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    struct Case {
        const char *name;
        std::optional<QByteArray> bytes; // none: no such file
        ReadFailure failure;
    };
    const Case cases[] = {
        { "missing.csv", std::nullopt, ReadFailure::Missing },
        { "empty.csv", QByteArray(), ReadFailure::Empty },
        { "binary.csv", binary, ReadFailure::NotText },
        { "noise.csv", noise, ReadFailure::NotText },
        { "half.xlsx", xlsx.left(xlsx.size() / 2), ReadFailure::Damaged },
        { "bomb.xlsx", bomb, ReadFailure::WorkbookTooLarge },
        { "packed.xlsx", packedLie, ReadFailure::Damaged },
        // liborcus asserts when a document it stopped reading inside a formatted string goes.
        { "rich.xlsx", fixtureBytes("rich_text_cut_short.xlsx"), ReadFailure::Damaged },
        // liborcus asserts on an "&" that starts no reference inside an attribute.
        { "attribute.xlsx", fixtureBytes("ampersand_in_attribute.xlsx"), ReadFailure::Damaged },
        { "garbage.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(2000, 'x'),
            ReadFailure::Damaged },
        { "locked.xlsx", encrypted, ReadFailure::PasswordProtected },
    };
    for (const Case &c : cases) {
        const QString path
            = c.bytes ? writeFile(dir, c.name, *c.bytes) : dir.filePath(QString::fromLatin1(c.name));
        ImportSource source = ImportSource::open(path);
        EXPECT_EQ(source.failure, c.failure) << c.name;
        EXPECT_FALSE(source.isWorkbook()) << c.name;
        EXPECT_TRUE(source.text.columnNames.isEmpty() && source.text.rows.empty()) << c.name;
        EXPECT_FALSE(ReadFailureText(c.failure).isEmpty()) << c.name;
    }
}

TEST(ImportSourceTest, ASheetWithoutRowsSaysSo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("blank.xlsx");
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *first = workbook_add_worksheet(book, "Blank");
    workbook_add_worksheet(book, "Data");
    (void)first;
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    ImportSource source = ImportSource::open(path);
    ASSERT_TRUE(source.isWorkbook());
    SheetTable table;
    EXPECT_EQ(source.workbook->readSheet(0, table), ReadFailure::EmptySheet);
    EXPECT_TRUE(table.columnNames.isEmpty());
}

// The office suite's .xls shares a formula copied down a column and stores 0 for its text
// results, calculating them again when it opens the file: such a sheet is refused, not read as 0.
// Its shared formulas giving numbers or booleans keep their stored results, 0 included.
TEST(ImportSourceTest, SharedTextFormulasWithoutResultsRefuseTheirSheet)
{
    ImportSource source = ImportSource::open(fixture("shared_formulas.xls"));
    ASSERT_EQ(source.failure, ReadFailure::None);
    ASSERT_TRUE(source.isWorkbook());
    SheetTable texts;
    EXPECT_EQ(source.workbook->readSheet(0, texts), ReadFailure::FormulaResultsMissing);
    EXPECT_TRUE(texts.columnNames.isEmpty() && texts.rows.empty());

    SheetTable numbers;
    ASSERT_EQ(source.workbook->readSheet(1, numbers), ReadFailure::None);
    EXPECT_EQ(numbers.columnNames, QStringList({ "Nome", "Apelido", "Letras", "Zero", "Iguais" }));
    EXPECT_EQ(numbers.rows,
        std::vector<QStringList>({ { "Ana", "Silva", "3", "0", "FALSE" }, { "Rui", "Lopes", "3", "0", "FALSE" },
            { "Zé", "Zé", "2", "0", "TRUE" } }));
}

// Numbers read as their number format shows them.
TEST(ImportSourceTest, NumberCellsReadAsTheirFormatShowsThem)
{
    struct Case {
        double value;
        const char *format;
        int builtIn;
        const char *text;
    };
    const Case cases[] = {
        { 912345678, "", 0, "912345678" },
        { 351912345678, "General", 0, "351912345678" },
        { 0.1 + 0.2, "", 0, "0.3" },
        { -7, "General", 0, "-7" },
        { 912345678, "0000000000", 0, "0912345678" },
        { 351912345678, "\"+\"0", 0, "+351912345678" },
        { 912345678, "000 000 000", 0, "912 345 678" },
        { 0.25, "0%", 0, "25%" },
        { 0.125, "0.0%", 0, "12.5%" },
        { 0.25, "", 9, "25%" },
        { 2.5, "0.0", 0, "2.5" },
        { 2.5, "0.00", 0, "2.50" },
        { 0.5, "#.##", 0, ".5" },
        { 1234567.891, "#,##0.00", 0, "1,234,567.89" },
        { 1234.5, "[$€-816] #,##0.00", 0, "€ 1,234.50" },
        { 12345, "0.00E+00", 0, "1.23E+04" },
        { -5, "0", 0, "-5" },
        { -5, "0;(0)", 0, "(5)" },
        { 0, "0;-0;\"none\"", 0, "none" },
        { 44, "\"days\" 0", 0, "days 44" },
        { 12, "[Red]0", 0, "12" },
        { 29294, "yyyy-mm-dd", 0, "1980-03-14" },
        { 29294, "", 14, "03/14/80" },
        { 29294, "d mmmm yyyy", 0, "14 March 1980" },
        { 29294.5, "dd/mm/yyyy hh:mm", 0, "14/03/1980 12:00" },
        { 0.75, "hh:mm", 0, "18:00" },
        { 0.75, "h:mm AM/PM", 0, "6:00 PM" },
        { 1.5, "[h]:mm", 0, "36:00" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            CellText::ofNumber(c.value, QString::fromUtf8(c.format), c.builtIn), QString::fromUtf8(c.text))
            << c.format << " " << c.value;
}

// A workbook as a streaming writer makes it: texts inline, defined names, formulas with the
// results the writer stored, booleans and number formats. Each cell reads as the value the file
// stores, shown through its format; nothing is calculated again.
TEST(ImportSourceTest, XlsxCellsReadAsStoredAndFormatted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("stream.xlsx");
    for (const bool constantMemory : { true, false }) {
        lxw_workbook_options options = {};
        options.constant_memory = constantMemory;
        lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        lxw_worksheet *sheet = workbook_add_worksheet(book, "Pessoas");
        lxw_format *zeros = workbook_add_format(book);
        format_set_num_format(zeros, "0000000000");
        lxw_format *plus = workbook_add_format(book);
        format_set_num_format(plus, "\"+\"0");
        lxw_format *percent = workbook_add_format(book);
        format_set_num_format(percent, "0%");
        const char *header[]
            = { "Name", "Surname", "Full Name", "Mobile", "International", "Code", "Active", "Share" };
        for (lxw_col_t c = 0; c < 8; ++c)
            worksheet_write_string(sheet, 0, c, header[c], nullptr);
        worksheet_write_string(sheet, 1, 0, "Ana", nullptr);
        worksheet_write_string(sheet, 1, 1, "Silva", nullptr);
        worksheet_write_formula_str(sheet, 1, 2, "=A2&\" \"&B2", nullptr, "Ana Silva");
        worksheet_write_number(sheet, 1, 3, 912000111, zeros);
        // A recalculation would give "+3519.12e+08"; the file stores what its writer showed.
        worksheet_write_formula_str(sheet, 1, 4, "=\"+351\"&D2", nullptr, "+351912000111");
        worksheet_write_number(sheet, 1, 5, 351912000111, plus);
        worksheet_write_boolean(sheet, 1, 6, 1, nullptr);
        worksheet_write_number(sheet, 1, 7, 0.25, percent);
        workbook_define_name(book, "Prefix", "=\"+351\"");
        workbook_define_name(book, "Phones", "=Pessoas!$D$2:$D$9");
        ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

        ImportSource source = ImportSource::open(path);
        ASSERT_EQ(source.failure, ReadFailure::None) << constantMemory;
        SheetTable table;
        ASSERT_EQ(source.workbook->readSheet(0, table), ReadFailure::None) << constantMemory;
        EXPECT_EQ(table.columnNames,
            QStringList(
                { "Name", "Surname", "Full Name", "Mobile", "International", "Code", "Active", "Share" }))
            << constantMemory;
        ASSERT_EQ(table.rows.size(), 1u) << constantMemory;
        EXPECT_EQ(table.rows[0],
            QStringList({ "Ana", "Silva", "Ana Silva", "0912000111", "+351912000111", "+351912000111", "TRUE",
                "25%" }))
            << constantMemory;
    }
}

// A workbook whose zip entries all carry zip64 sizes and offsets reads as the same workbook does
// without them.
TEST(ImportSourceTest, AZip64WorkbookReadsAsItsClassicTwin)
{
    ImportSource zip64 = ImportSource::open(fixture("zip64_entries.xlsx"));
    ImportSource classic = ImportSource::open(fixture("producers/xlsxwriter.xlsx"));
    ASSERT_EQ(zip64.failure, ReadFailure::None);
    ASSERT_EQ(classic.failure, ReadFailure::None);
    EXPECT_EQ(zip64.workbook->sheetNames(), classic.workbook->sheetNames());
    for (int i = 0; i < classic.workbook->sheetNames().size(); ++i) {
        SheetTable ours;
        SheetTable twin;
        ASSERT_EQ(zip64.workbook->readSheet(i, ours), ReadFailure::None);
        ASSERT_EQ(classic.workbook->readSheet(i, twin), ReadFailure::None);
        EXPECT_EQ(ours.columnNames, twin.columnNames);
        EXPECT_EQ(ours.rows, twin.rows);
        EXPECT_FALSE(ours.rows.empty());
    }
}

// A workbook's memory is bounded by the cells it may hold: a few hundred bytes repeating one cell
// over millions of places are refused as they are read, not kept.
TEST(ImportSourceTest, AWorkbookPastTheCellLimitIsRefused)
{
    ImportSource source = ImportSource::open(fixture("repeated_cells.ods"));
    EXPECT_EQ(source.failure, ReadFailure::WorkbookTooLarge);
    EXPECT_FALSE(source.isWorkbook());
}

// One cell far out does not make the reader walk billions of empty cells.
TEST(ImportSourceTest, ASheetReachingFarOutIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("far.xlsx");
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Far");
    worksheet_write_string(sheet, 0, 0, "Name", nullptr);
    worksheet_write_string(sheet, 1048575, 16383, "x", nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    ImportSource source = ImportSource::open(path);
    ASSERT_TRUE(source.isWorkbook());
    SheetTable table;
    EXPECT_EQ(source.workbook->readSheet(0, table), ReadFailure::TooLarge);
    EXPECT_TRUE(table.rows.empty());
}

// Time and date cells of an OpenDocument workbook read as they show, not as empty cells.
TEST(ImportSourceTest, OdsTimeCellsReadAsTheirTime)
{
    ImportSource source = ImportSource::open(fixture("times.ods"));
    ASSERT_TRUE(source.isWorkbook());
    SheetTable table;
    ASSERT_EQ(source.workbook->readSheet(0, table), ReadFailure::None);
    EXPECT_EQ(table.columnNames, QStringList({ "Name", "Call at", "Since" }));
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0], QStringList({ "Ana Silva", "18:05", "02/01/20 03:04" }));
}

// A sheet declared or reaching far beyond its content ends where its content does, and its rows
// hold cells only up to the last one filled: a small file must not cost hundreds of megabytes.
TEST(ImportSourceTest, RowsHoldCellsOnlyUpToTheirContent)
{
    QTemporaryDir dir;
    // The .xls sheet's dimensions record raised to 65536 rows by 256 columns.
    QByteArray wideXls = fixtureBytes("contacts.xls");
    const qsizetype dimensions = wideXls.indexOf(QByteArray("\x00\x02\x0e\x00", 4));
    ASSERT_GT(dimensions, 0);
    wideXls.replace(dimensions + 8, 4, QByteArray("\x00\x00\x01\x00", 4));
    wideXls.replace(dimensions + 14, 2, QByteArray("\x00\x01", 2));

    const QString farXlsx = dir.filePath("far.xlsx");
    lxw_workbook *book = workbook_new(QFile::encodeName(farXlsx).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Far");
    worksheet_write_string(sheet, 0, 0, "Name", nullptr);
    worksheet_write_string(sheet, 1, 0, "Ana", nullptr);
    worksheet_write_string(sheet, 99999, 199, "x", nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    struct Case {
        QString path;
        qsizetype columns;
        size_t rows;
        QString firstCell;
    };
    const Case cases[] = {
        { writeFile(dir, "wide.xls", wideXls), 4, 4, "José Águas" },
        { farXlsx, 200, 99999, "Ana" },
    };
    for (const Case &c : cases) {
        ImportSource source = ImportSource::open(c.path);
        ASSERT_TRUE(source.isWorkbook()) << qPrintable(c.path);
        SheetTable table;
        ASSERT_EQ(source.workbook->readSheet(0, table), ReadFailure::None) << qPrintable(c.path);
        EXPECT_EQ(table.columnNames.size(), c.columns) << qPrintable(c.path);
        EXPECT_EQ(table.columnNames.first(), "Name") << qPrintable(c.path);
        ASSERT_EQ(table.rows.size(), c.rows) << qPrintable(c.path);
        EXPECT_EQ(table.rows.front().value(0), c.firstCell) << qPrintable(c.path);
        EXPECT_LE(table.rows.front().size(), 4) << qPrintable(c.path);
        qsizetype cells = 0;
        for (const QStringList &row : table.rows)
            cells += row.size();
        EXPECT_LT(cells, 1000) << qPrintable(c.path);
    }
}

// Each sheet costs memory before it holds a cell, so a workbook naming a great many sheets is
// refused instead of taking gigabytes.
TEST(ImportSourceTest, AWorkbookOfTooManySheetsIsRefused)
{
    QTemporaryDir dir;
    struct Case {
        int sheets;
        ReadFailure failure;
    };
    for (const Case &c : { Case { 64, ReadFailure::None }, Case { 65, ReadFailure::WorkbookTooLarge } }) {
        const QString path = dir.filePath(QStringLiteral("sheets%1.xlsx").arg(c.sheets));
        lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
        for (int i = 0; i < c.sheets; ++i)
            worksheet_write_string(workbook_add_worksheet(book, nullptr), 0, 0, "Name", nullptr);
        ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
        ImportSource source = ImportSource::open(path);
        EXPECT_EQ(source.failure, c.failure) << c.sheets;
        EXPECT_EQ(source.isWorkbook(), c.failure == ReadFailure::None) << c.sheets;
        if (source.isWorkbook()) {
            EXPECT_EQ(source.workbook->sheetNames().size(), c.sheets);
        }
    }
}
