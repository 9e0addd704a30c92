/*
 * Checks the CSV and workbook exporters. It covers the exact bytes CsvExport writes for the listed
 * rows, its per-field quoting and formula guard, and its choice of encoding. It also checks that
 * its files read back unchanged through TextTableReader, ImportSource and ContactImport. The
 * fixture opens a ContactStore, adds contacts with add(), narrows the list with showOnly(), and
 * reads the current row's Order with currentOrder(). Each export test can therefore check that
 * writing leaves the list on the row it started on.
 */
#include "contact_import.h"
#include "contact_store.h"
#include "csv_export.h"
#include "fixed_clock.h"
#include "import_source.h"
#include "progress_display.h"
#include "text_table_reader.h"
#include "scripted_dialogs.h"
#include "temp_app_folder.h"
#include "win1252.h"
#include "workbook_export.h"
#include "qt_printers.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Rows = std::vector<QStringList>;

// Returns empty bytes when the file cannot be opened, so a missing file fails the byte comparison.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store.OpenContactTables();
        store.BuildMembershipCache();
        store.BuildContactCache();
        store.RefreshList();
    }
    void add(const QString &name, const QString &number, const QString &group = "GROUP:\\Family")
    {
        ASSERT_TRUE(store.AppendContact({ name, number, "351", "Portugal" }, group));
    }
    // Turns the name filter on with the given text, then refreshes so the list holds only matching
    // rows. Exports follow that list.
    void showOnly(const QString &nameText)
    {
        store.listStateProvider = [nameText](ListState &state) {
            state.filterOn = true;
            state.searchName = nameText;
        };
        store.RefreshList();
    }
    // The Order field of the list's current row, used to check which row is current before and
    // after an export.
    qint64 currentOrder() { return store.ClientDataSetNamesGroups().value("Order").toLongLong(); }
    QString path(const char *name) const { return folder.filePath(QString::fromLatin1(name)); }

    TempAppFolder folder;
    ScriptedDialogs dialogs;
    FixedClock clock { QDateTime(QDate(2026, 5, 1), QTime(10, 0)) };
    ContactStore store;
};

} // namespace

TEST_F(ExportTest, CsvHoldsFiveFieldsOfTheListedRowsInListOrder)
{
    add("Smith; John", "912000001");
    add("Ana", "912000002", QString());
    add("Rui", "912000003");
    store.RefreshList();
    // Moves off the first row, so the check below shows that the export leaves the current row
    // where it was.
    store.ClientDataSetNamesGroups().next();
    const qint64 before = currentOrder();

    ASSERT_TRUE(CsvExport::write(store, path("out.csv"), nullptr));
    // The header comes first, then one CRLF line per row in list order. The name containing ";" is
    // quoted, and Ana's empty group is an empty field between two separators.
    EXPECT_EQ(fileBytes(path("out.csv")),
        QByteArray("Name;Group;PhoneMobile;countryPrefix;countryName\r\n"
                   "\"Smith; John\";GROUP:\\Family;912000001;351;Portugal\r\n"
                   "Ana;;912000002;351;Portugal\r\n"
                   "Rui;GROUP:\\Family;912000003;351;Portugal\r\n"));
    EXPECT_EQ(currentOrder(), before);
}

TEST_F(ExportTest, CsvOfAnEmptyListIsTheHeaderAlone)
{
    ASSERT_TRUE(CsvExport::write(store, path("empty.csv"), nullptr));
    EXPECT_EQ(
        fileBytes(path("empty.csv")), QByteArray("Name;Group;PhoneMobile;countryPrefix;countryName\r\n"));
}

TEST_F(ExportTest, FilteredListExportsOnlyItsRows)
{
    add("Ana", "1");
    add("Rui", "2");
    add("Joana", "3");
    // "an" keeps Ana and Joana, so the match ignores case, and drops Rui.
    showOnly("an");
    ASSERT_TRUE(CsvExport::write(store, path("some.csv"), nullptr));
    SheetTable table;
    ImportSource source = ImportSource::open(path("some.csv"));
    ASSERT_EQ(source.failure, ReadFailure::None);
    Rows names;
    // Column 0 of each read row is the name. The header is not among source.text.rows.
    for (const QStringList &row : source.text.rows)
        names.push_back({ row.value(0) });
    EXPECT_EQ(names, Rows({ { "Ana" }, { "Joana" } }));
}

// A field can add neither a field nor a line, and a spreadsheet opening the file runs no
// formula from it; numbers keep their "+".
TEST_F(ExportTest, CsvFieldsAreQuotedAndFormulasNeutralised)
{
    struct Case {
        const char *text;
        const char *written;
    };
    // A field with ";", a line break or a quote is quoted, with inner quotes doubled. A field
    // starting with =, @, -, + or a tab gets a leading apostrophe, placed inside the quotes when
    // both apply. Phone numbers such as "+351 912 000 001" are left alone, while a bare "+" is
    // guarded. "'=1+1" gains a second apostrophe, but "'Ana" and "'+351 912" stay as they are.
    const Case cases[] = {
        { "Ana", "Ana" },
        { "", "" },
        { "Smith; John", "\"Smith; John\"" },
        { "Ana\nMaria", "\"Ana\nMaria\"" },
        { "Ana\r\nMaria", "\"Ana\r\nMaria\"" },
        { "say \"hi\"", "\"say \"\"hi\"\"\"" },
        { "=1+1", "'=1+1" },
        { "@SUM(A1)", "'@SUM(A1)" },
        { "-2+3", "'-2+3" },
        { "+1+1", "'+1+1" },
        { "=HYPERLINK(\"x\";\"y\")", "\"'=HYPERLINK(\"\"x\"\";\"\"y\"\")\"" },
        { "\t=1", "'\t=1" },
        { "+351912000001", "+351912000001" },
        { "+351 912 000 001", "+351 912 000 001" },
        { "+", "'+" },
        { "Ana=1", "Ana=1" },
        { "'=1+1", "''=1+1" },
        { "'Ana", "'Ana" },
        { "'+351 912", "'+351 912" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(CsvExport::field(QString::fromUtf8(c.text)), QString::fromUtf8(c.written)) << c.text;
}

// A file our export wrote reads back as the texts written, guard apostrophes taken off, under
// its header in either language; another file's apostrophes are its own.
TEST_F(ExportTest, OwnCsvReadsBackAsWritten)
{
    // Names that need quoting, guarding or neither. "'=1+1" is written as "''=1+1" and must read
    // back with only the guard removed.
    const QStringList names = { "Silva; Rui", "Ana \"Nini\" Lopes", "Maria\nJosé", "Ana\r\nMaria", "=1+1",
        "'=1+1", "''-2", "'Ana", "-5", "@home", "+351 912", "'+351 912", "+ Ana", "Zoë" };
    const QStringList portuguese = { "Nome", "Grupo", "Telemóvel", "Indicativo", "País" };
    // Both the English field names and the Portuguese header mark the file as one of ours, so the
    // reader strips guard apostrophes under either.
    for (const QStringList &header : { CsvExport::fieldNames(), portuguese }) {
        QStringList lines { CsvExport::line(header) };
        for (const QString &name : names)
            lines << CsvExport::line({ name, "GROUP:\\Work", "912", "351", "Portugal" });
        SheetTable table;
        ASSERT_EQ(TextTableReader::read(CsvExport::encode(lines), table), ReadFailure::None);
        EXPECT_EQ(table.columnNames, header);
        QStringList read;
        for (const QStringList &row : table.rows)
            read << row.value(0);
        EXPECT_EQ(read, names) << qPrintable(header.first());
    }

    SheetTable foreign;
    // A file whose header is not ours keeps its leading apostrophes, here in both cells.
    ASSERT_EQ(TextTableReader::read("Name;Notes\r\n'=1+1;'-2\r\n", foreign), ReadFailure::None);
    EXPECT_EQ(foreign.rows, std::vector<QStringList>({ { "'=1+1", "'-2" } }));
}

// Windows-1252 when every letter fits; otherwise UTF-8 with a byte order mark, nothing lost.
TEST_F(ExportTest, CsvEncodingKeepsEveryLetter)
{
    // When every letter fits Windows-1252, no byte order mark is written. One letter outside it
    // switches the whole file to UTF-8 behind a byte order mark. Every line, the last one too,
    // ends in CRLF.
    EXPECT_EQ(CsvExport::encode({ "José Águas" }), QByteArray("Jos\xE9 \xC1guas\r\n"));
    EXPECT_EQ(CsvExport::encode({ "José", "Łukasz Żak" }),
        "\xEF\xBB\xBF" + QString("José\r\nŁukasz Żak\r\n").toUtf8());
}

// What the CSV export writes, the import reads back: accents kept.
TEST_F(ExportTest, CsvRoundTripsThroughTheImport)
{
    // A 90-letter accented name checks that long non-ASCII text survives the round trip.
    const QString longName = QString(90, u'é');
    for (const QString &name :
        { QStringLiteral("José Águas, filho"), QStringLiteral("Łukasz Żak"), longName })
        add(name, "+351912000111");
    store.RefreshList();
    ASSERT_TRUE(CsvExport::write(store, path("round.csv"), nullptr));

    ImportSource source = ImportSource::open(path("round.csv"));
    ASSERT_EQ(source.failure, ReadFailure::None);
    ASSERT_FALSE(source.isWorkbook());
    // The labels map the file's first column to Name, leave the group column out, and map the
    // third to the mobile. The new group "again" separates the imported copies from the three
    // contacts added to Family.
    const ContactImport::Settings settings { { "Name", "none", "Mobile Phone" },
        { "none", "Name", "Mobile Phone" }, "again", true };
    EXPECT_EQ(ContactImport::run(store, source.text, settings, ProgressDisplay::instance()).imported, 3);
    Rows imported;
    for (const valoresDeTabelas &entry : store.membershipCache()) {
        if (store.membershipCache().groupOf(entry) == "GROUP:\\again") {
            const auto contact = store.contactCache().find(entry.OrderPhotos);
            imported.push_back({ contact->Name, contact->PhoneMobile });
        }
    }
    EXPECT_EQ(imported,
        Rows({ { "José Águas, filho", "+351912000111" }, { "Łukasz Żak", "+351912000111" },
            { longName, "+351912000111" } }));
}

TEST_F(ExportTest, WorkbookHoldsOneSheetWithTheColumnTitlesAndTextRows)
{
    add("José Águas", "912000001");
    add("Rui", "");
    add("Ana", "912000003");
    // "u" keeps José Águas and Rui but not Ana. last() makes the final row current, to check that
    // it stays current.
    showOnly("u");
    store.ClientDataSetNamesGroups().last();
    const qint64 before = currentOrder();
    // Each column pairs the title written in the sheet with the store field its values come from.
    const QVector<WorkbookExport::Column> columns { { "Nome", "Name" }, { "Número", "PhoneMobile" },
        { "País", "countryName" } };
    ASSERT_TRUE(WorkbookExport::write(store, columns, "Contactos", path("out.xlsx"), nullptr));
    EXPECT_EQ(currentOrder(), before);

    ImportSource source = ImportSource::open(path("out.xlsx"));
    ASSERT_EQ(source.failure, ReadFailure::None);
    ASSERT_TRUE(source.isWorkbook());
    EXPECT_EQ(source.workbook->sheetNames(), QStringList({ "Contactos" }));
    SheetTable table;
    ASSERT_EQ(source.workbook->readSheet(0, table), ReadFailure::None);
    EXPECT_EQ(table.columnNames, QStringList({ "Nome", "Número", "País" }));
    // Rows come in list order under the given titles, and Rui's empty number stays an empty text
    // cell.
    EXPECT_EQ(table.rows, Rows({ { "José Águas", "912000001", "Portugal" }, { "Rui", "", "Portugal" } }));
}

TEST_F(ExportTest, UnwritableFileSaysWhyAndKeepsTheListRow)
{
    add("Ana", "1");
    add("Rui", "2");
    store.RefreshList();
    store.ClientDataSetNamesGroups().last();
    const qint64 before = currentOrder();
    // A path inside folders that do not exist, so opening the file fails for both writers.
    const QString missingFolder = path("no/such/folder/out");
    QString error;
    EXPECT_FALSE(CsvExport::write(store, missingFolder + ".csv", &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(
        WorkbookExport::write(store, { { "Name", "Name" } }, "Contacts", missingFolder + ".xlsx", &error));
    EXPECT_FALSE(error.isEmpty());
    // A failed write also leaves the list on its current row.
    EXPECT_EQ(currentOrder(), before);
}
