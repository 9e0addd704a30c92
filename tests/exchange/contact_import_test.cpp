/*
 * Runs ContactImport::run against a fresh ContactStore and checks what the store ends up holding.
 * It covers how column labels map to fields, how repeated and partial name columns combine, group
 * columns, rows already present, cancellation, refused saves and sources that stop early. open()
 * rebuilds the store, and tests that call store.reset() and reopen read back what was saved, not
 * what the import returned. contacts() flattens every membership into a Contact for whole-vector
 * comparisons. CancellingProgress replaces the progress window so a test can cancel at a chosen
 * check and record the position the source reports.
 */
#include "contact_import.h"

#include "contact_store.h"
#include "import_duplicates.h"
#include "fixed_clock.h"
#include "import_source.h"
#include "progress_display.h"
#include "qt_printers.h"
#include "scripted_dialogs.h"
#include "temp_app_folder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Answers "cancelled" from the given check on, counting the checks.
class CancellingProgress final : public ProgressDisplay {
public:
    // cancelAtCheck is the first check that answers true, counting from 1. With 2, the first call
    // to cancelled() returns false and the second returns true. A value as large as 1 << 30 keeps
    // the import running while the position is still recorded.
    explicit CancellingProgress(int cancelAtCheck)
        : m_cancelAt(cancelAtCheck)
    {
    }
    void setCaption(const QString &) override { }
    void setCancelVisible(bool) override { }
    void setSource(Source source) override { m_source = std::move(source); }
    void setPosition(int) override { }
    int position() const override { return m_position; }
    void show() override { ++shown; }
    // Pulls the position from the callback that run installs through setSource, or 0 when none is
    // set. position() returns this last pulled value.
    void tick() override { m_position = m_source ? m_source() : 0; }
    // cancelled() is const in the interface, so the counter is mutable. Every call counts,
    // whatever the import then does with the answer.
    bool cancelled() const override { return ++m_checks >= m_cancelAt; }
    void close() override { ++closed; }

    // These counters let a test check that the window is shown and closed exactly once, even when
    // the import ends by cancelling.
    int shown = 0;
    int closed = 0;

private:
    Source m_source;
    int m_position = 0;
    int m_cancelAt;
    mutable int m_checks = 0;
};

// A flattened view of one saved row. The defaulted == compares name, mobile and group, so whole
// vectors can be checked for content and order at once.
struct Contact {
    QString name;
    QString mobile;
    QString group;
    bool operator==(const Contact &) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print a Contact as
// {name|mobile|group} in failure messages.
void PrintTo(const Contact &c, std::ostream *os)
{
    *os << "{" << c.name.toStdString() << "|" << c.mobile.toStdString() << "|" << c.group.toStdString()
        << "}";
}

// The target words the column labels are matched against, in every test that does not pass
// ContactImport::targetWords().
const QStringList targets = { "none", "Name", "Mobile Phone" };

class ContactImportTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }
    // Builds the tables, caches and list in this order on a new store. Tests call it again after a
    // new TempAppFolder or after store.reset(), so contacts() sees only what was saved there.
    void open()
    {
        store = std::make_unique<ContactStore>();
        store->OpenContactTables();
        store->BuildMembershipCache();
        store->BuildContactCache();
        store->RefreshList();
    }
    // The settings go in the order labels, targets, group, join. The group name comes back with
    // the "GROUP:\\" prefix, so "list.csv" is stored as "GROUP:\\list.csv".
    ContactImport::Result import(
        const SheetTable &table, const QStringList &labels, bool join, const QString &group = "list.csv")
    {
        return ContactImport::run(
            *store, table, { labels, targets, group, join }, ProgressDisplay::instance());
    }
    // Every membership row with its contact, in the order saved.
    std::vector<Contact> contacts() const
    {
        std::vector<Contact> all;
        // A membership whose contact is not in the contact cache still gives an entry, with "?"
        // for name and mobile. A dangling membership therefore fails the comparison instead of
        // disappearing.
        for (const valoresDeTabelas &entry : store->membershipCache()) {
            const auto contact = store->contactCache().find(entry.OrderPhotos);
            all.push_back(
                { contact ? contact->Name.toString() : QStringLiteral("?"),
                  contact ? contact->PhoneMobile.toString() : QStringLiteral("?"), store->membershipCache().groupOf(entry) });
        }
        return all;
    }

    TempAppFolder folder;
    ScriptedDialogs dialogs;
    FixedClock clock { QDateTime(QDate(2026, 5, 1), QTime(10, 0)) };
    std::unique_ptr<ContactStore> store;
};

} // namespace

// Text files join the columns of one field with a blank; sheets keep the last column's value.
TEST_F(ContactImportTest, RepeatedColumnsJoinInTextFilesAndReplaceInSheets)
{
    struct Case {
        QStringList row;
        bool join;
        std::vector<Contact> imported;
    };
    // The labels Name, Name, Mobile Phone make the first two cells both feed the name. Joined, the
    // non-empty pieces are put together with one blank: "Ana", "Silva" gives "Ana Silva", and "",
    // "Silva" gives "Silva". Replaced, the last column wins even when it is empty. A row shorter
    // than the labels, such as { "Ana" }, reads its missing cells as empty.
    const Case cases[] = {
        { { "Ana", "Silva", "912" }, true, { { "Ana Silva", "912", "GROUP:\\list.csv" } } },
        { { "Ana", "Silva", "912" }, false, { { "Silva", "912", "GROUP:\\list.csv" } } },
        { { "", "Silva", "912" }, true, { { "Silva", "912", "GROUP:\\list.csv" } } },
        { { "Ana", "", "912" }, true, { { "Ana", "912", "GROUP:\\list.csv" } } },
        // The name a sheet's last column leaves empty is no name: the row is left out.
        { { "Ana", "", "912" }, false, {} },
        { { "", "", "912" }, true, {} },
        { { "Ana" }, true, { { "Ana", "", "GROUP:\\list.csv" } } },
    };
    for (const Case &c : cases) {
        // Each case gets its own folder and store, so the expected vector holds only that case's
        // rows.
        TempAppFolder own;
        open();
        const ContactImport::Result result
            = import({ { "A", "B", "C" }, { c.row } }, { "Name", "Name", "Mobile Phone" }, c.join);
        EXPECT_EQ(result.imported, int(c.imported.size())) << c.row.join(u'|').toStdString();
        EXPECT_EQ(contacts(), c.imported)
            << c.row.join(u'|').toStdString() << (c.join ? " joined" : " replaced");
    }
}

TEST_F(ContactImportTest, LabelsMatchTheTargetsIgnoringCaseButTheNameCheckDoesNot)
{
    // "mobile phone" maps column 1 despite its case. "Phone (mobile)" matches no target, so the
    // Other column is dropped. The empty group name leaves rows in the bare "GROUP:\\" group.
    const SheetTable table { { "Name", "Number", "Other" },
        { { "Ana", "912", "x" }, { "Rui", "913", "y" } } };
    const ContactImport::Result result
        = import(table, { "Name", "mobile phone", "Phone (mobile)" }, true, "");
    EXPECT_EQ(result.imported, 2);
    EXPECT_EQ(
        contacts(), std::vector<Contact>({ { "Ana", "912", "GROUP:\\" }, { "Rui", "913", "GROUP:\\" } }));

    struct Case {
        QStringList labels;
        bool named;
    };
    // hasNameColumn needs the exact label "Name". "name" fails even though the import accepts it,
    // "First Name" alone does not count, and an empty label list gives false.
    const Case cases[] = { { { "Name", "none" }, true }, { { "name", "Mobile Phone" }, false },
        { { "First Name", "Phone (mobile)" }, false }, { {}, false } };
    for (const Case &c : cases)
        EXPECT_EQ(ContactImport::hasNameColumn({ c.labels, targets, {}, true }), c.named)
            << c.labels.join(u'|').toStdString();
}

TEST_F(ContactImportTest, HeaderOnlyFileImportsNothing)
{
    // A table with a header and no rows must end normally: neither cancelled nor failed, and
    // nothing saved.
    const ContactImport::Result result
        = import({ { "Name", "Mobile Phone" }, {} }, { "Name", "Mobile Phone" }, true);
    EXPECT_EQ(result.imported, 0);
    EXPECT_FALSE(result.cancelled || result.failed);
    EXPECT_TRUE(contacts().empty());
}

// Rows already imported when the user cancels stay, are counted and reach the file.
TEST_F(ContactImportTest, CancelKeepsTheRowsImportedSoFar)
{
    SheetTable table { { "Name" }, {} };
    for (int i = 0; i < 1000; ++i)
        table.rows.push_back({ QStringLiteral("Person %1").arg(i) });
    // The cancel comes on the second check. The test pins the 200 rows saved before it: they stay
    // and are counted in result.imported.
    CancellingProgress progress(2);
    const ContactImport::Result result
        = ContactImport::run(*store, table, { { "Name" }, targets, "big", true }, progress);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.imported, 200);
    EXPECT_EQ(progress.shown, 1);
    EXPECT_EQ(progress.closed, 1);
    // Reopening the store shows the 200 rows were written. "Person 199" being last shows they are
    // the first 200 rows, in file order.
    store.reset();
    open();
    EXPECT_EQ(contacts().size(), 200u);
    EXPECT_EQ(contacts().back().name, "Person 199");
}

// More rows than one batch: every row is written, in file order.
TEST_F(ContactImportTest, LargeImportReachesTheFile)
{
    SheetTable table { { "Name", "Mobile Phone" }, {} };
    // Two full batches plus 7 rows, so the last, partial batch must also be saved. The non-ASCII
    // names check that the text survives the write and the reopen.
    const int rows = ContactImport::rowsPerBatch * 2 + 7;
    for (int i = 0; i < rows; ++i)
        table.rows.push_back({ QStringLiteral("Ção %1").arg(i), QString::number(910000000 + i) });
    EXPECT_EQ(import(table, { "Name", "Mobile Phone" }, true).imported, rows);
    store.reset();
    open();
    const std::vector<Contact> saved = contacts();
    ASSERT_EQ(int(saved.size()), rows);
    EXPECT_EQ(saved.back(),
        (Contact { QStringLiteral("Ção %1").arg(rows - 1), QString::number(910000000 + rows - 1),
            "GROUP:\\list.csv" }));
}

// A store that refuses the first save stops the import and says so.
TEST_F(ContactImportTest, RefusedSaveStopsTheImport)
{
    // With the store closed the first save fails. run must report failed and count neither row as
    // imported.
    store->Close();
    const ContactImport::Result result = import({ { "Name" }, { { "Ana" }, { "Rui" } } }, { "Name" }, true);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.imported, 0);
}

// A text file shows its first rows at once; the import reads the rest as it goes, the progress
// following the file.
TEST_F(ContactImportTest, TextFileIsReadWhileImporting)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Name;Mobile Phone\r\n");
    // Far more rows than the preview holds, so most of them must come through the reader during
    // the import.
    const int rows = 25000;
    for (int i = 0; i < rows; ++i)
        file.write(QStringLiteral("Ção %1;%2\r\n").arg(i).arg(910000000 + i).toUtf8());
    file.close();
    // open() loads only TextTableReader::previewRows rows into source.text and keeps textReader
    // for the rest. start() must succeed before the reader is handed to run, which then pulls
    // every row itself.
    ImportSource source = ImportSource::open(path);
    ASSERT_EQ(source.failure, ReadFailure::None);
    ASSERT_TRUE(source.textReader);
    EXPECT_EQ(source.text.rows.size(), size_t(TextTableReader::previewRows));
    ASSERT_EQ(source.textReader->start(), ReadFailure::None);
    // Never cancels in practice. It is used for the position it records through tick(), which must
    // end above 90 once the whole file has been read.
    CancellingProgress progress(1 << 30);
    const ContactImport::Result result = ContactImport::run(
        *store, *source.textReader, { { "Name", "Mobile Phone" }, targets, "big.csv", true }, progress);
    EXPECT_EQ(result.imported, rows);
    EXPECT_FALSE(result.unread);
    EXPECT_GT(progress.position(), 90);
    store.reset();
    open();
    const std::vector<Contact> saved = contacts();
    ASSERT_EQ(int(saved.size()), rows);
    EXPECT_EQ(saved.back(),
        (Contact { QStringLiteral("Ção %1").arg(rows - 1), QString::number(910000000 + rows - 1),
            "GROUP:\\big.csv" }));
}

// A file that cannot be read to its end keeps the rows read before and says so.
TEST_F(ContactImportTest, UnreadRestStopsTheImportAndSaysSo)
{
    class BrokenRows final : public RowSource {
    public:
        // Gives 150 rows, then returns false with failed() true. percentDone has reached 50 at
        // that point.
        bool next(QStringList &row) override
        {
            if (m_given == 150)
                return false;
            row = { QStringLiteral("Person %1").arg(m_given++) };
            return true;
        }
        int percentDone() const override { return m_given / 3; }
        bool failed() const override { return m_given == 150; }

    private:
        int m_given = 0;
    };
    BrokenRows rows;
    // A source that stops early marks the result unread rather than failed, and the 150 rows
    // already given are kept and counted.
    const ContactImport::Result result = ContactImport::run(
        *store, rows, { { "Name" }, targets, "list.csv", true }, ProgressDisplay::instance());
    EXPECT_TRUE(result.unread);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(result.imported, 150);
    EXPECT_EQ(contacts().size(), 150u);
}

// Address books write a full name, its parts, or both: the contact gets one name.
TEST_F(ContactImportTest, NamePartsMakeOneNameUnlessTheFullNameIsGiven)
{
    struct Case {
        QStringList row;
        QString name; // empty: refused
    };
    // A full name wins over its parts. Without it, the non-empty parts are joined with blanks:
    // "João", "M.", "Silva" gives "João M. Silva", and a last name alone gives "Silva". A row with
    // no name at all is refused and counted in result.refused.
    const Case cases[] = {
        { { "João Silva", "João", "", "Silva", "912" }, "João Silva" },
        { { "", "João", "M.", "Silva", "912" }, "João M. Silva" },
        { { "", "", "", "Silva", "" }, "Silva" },
        { { "", "", "", "", "912" }, "" },
    };
    const QStringList labels = { "Name", "First Name", "Middle Name", "Last Name", "Mobile Phone" };
    for (const Case &c : cases) {
        TempAppFolder own;
        open();
        // join is false here, yet the parts still form one name, so this rule does not depend on
        // join.
        const ContactImport::Result result = ContactImport::run(*store, { labels, { c.row } },
            { labels, ContactImport::targetWords(), "list.csv", false }, ProgressDisplay::instance());
        EXPECT_EQ(result.refused, c.name.isEmpty() ? 1 : 0) << c.row.join(u'|').toStdString();
        const std::vector<Contact> expected = c.name.isEmpty()
            ? std::vector<Contact>()
            : std::vector<Contact>({ { c.name, c.row.at(4), "GROUP:\\list.csv" } });
        EXPECT_EQ(contacts(), expected) << c.row.join(u'|').toStdString();
    }
}

// A column mapped to the group puts each row in its own group, in file order; an empty cell
// leaves the row in the group the window names.
TEST_F(ContactImportTest, GroupColumnGivesEachRowItsGroup)
{
    const QStringList labels = { "Name", "Group" };
    // "GROUP:\\Family" is used as written and "Work" gains the prefix. Eva's empty cell falls back
    // to the settings' group, "list.csv".
    const SheetTable table { labels,
        { { "Ana", "GROUP:\\Family" }, { "Rui", "Work" }, { "Eva", "" }, { "Teo", "GROUP:\\Family" } } };
    const ContactImport::Result result = ContactImport::run(
        *store, table, { labels, ContactImport::targetWords(), "list.csv", true }, ProgressDisplay::instance());
    EXPECT_EQ(result.imported, 4);
    EXPECT_EQ(contacts(),
        std::vector<Contact>({ { "Ana", "", "GROUP:\\Family" }, { "Rui", "", "GROUP:\\Work" },
            { "Eva", "", "GROUP:\\list.csv" }, { "Teo", "", "GROUP:\\Family" } }));
}

// Same name and number, whatever the case, the spacing or the way the prefix is written.
TEST_F(ContactImportTest, ContactsAlreadyPresentAreSkippedOrAddedAsChosen)
{
    const QStringList labels = { "Name", "Mobile Phone", "Prefix" };
    // The store already holds Ana 912 with prefix 351. Three rows count as present: "ana" with
    // "+351 912" and "ANA  " with "912" match despite case, spacing and prefix, and "rui" "9 14"
    // repeats the Rui row above it. Ana 913 and Rui 914 are new, and the nameless row is refused
    // either way.
    const SheetTable table { labels,
        { { "ana", "+351 912", "351" }, { "ANA  ", "912", "" }, { "Ana", "913", "351" }, { "Rui", "914", "" },
            { "rui", "9 14", "" }, { "", "915", "" } } };
    for (const bool skip : { true, false }) {
        TempAppFolder own;
        open();
        ASSERT_TRUE(store->AppendContact({ "Ana", "912", "351", "Portugal" }, "GROUP:\\Family"));
        store->RefreshContactStore();
        ImportDuplicates present = ImportDuplicates::of(*store);
        ContactImport::Settings settings { labels, ContactImport::targetWords(), "list.csv", true };
        EXPECT_EQ(ContactImport::countPresent(table, settings, present), 3);
        settings.duplicates = &present;
        settings.skipPresent = skip;
        const ContactImport::Result result
            = ContactImport::run(*store, table, settings, ProgressDisplay::instance());
        // Skipping gives 2 imported, 3 skipped and 3 contacts stored, counting the one present
        // before. Adding gives 5 imported, 0 skipped and 6 stored. The refused row counts 1 in
        // both.
        EXPECT_EQ(result.imported, skip ? 2 : 5);
        EXPECT_EQ(result.skipped, skip ? 3 : 0);
        EXPECT_EQ(result.refused, 1);
        EXPECT_EQ(contacts().size(), skip ? 3u : 6u);
    }
}

// The counting pass's verdicts stand while the import reads the rows it counted; a file changed
// in between is judged from the first changed row on by the keys themselves, and the import ends
// as one that read the changed file without a count.
TEST_F(ContactImportTest, CountedVerdictsStandOnlyWhileTheRowsReadTheSame)
{
    using Rows = std::vector<QStringList>;
    const QStringList labels = { "Name", "Mobile Phone" };
    // The counted rows hold a case repeat of Ana, an exact repeat of Rui, a nameless row, and Eva,
    // who is in the store before each run.
    const Rows counted = { { "Ana", "1" }, { "Rui", "2" }, { "ana", "1" }, { "Eva", "3" }, { "", "4" },
        { "Rui", "2" }, { "Teo", "5" } };
    // Returns a copy of the counted rows with one row replaced.
    const auto changed = [&](size_t row, const QStringList &cells) {
        Rows rows = counted;
        rows[row] = cells;
        return rows;
    };
    const struct {
        const char *what;
        Rows read;
    } cases[] = {
        { "the rows counted", counted },
        { "a new row turned into a repeat", changed(6, { "Ana", "1" }) },
        { "a repeat turned into a new row", changed(2, { "Bia", "6" }) },
        { "a row without a name given one", changed(4, { "Rui", "2" }) },
        { "a first row left without a name", changed(0, { "", "1" }) },
        { "the contact present, changed", changed(1, { "Eva", "3" }) },
        { "rows past those counted", [&] {
             Rows rows = counted;
             rows.insert(rows.end(), { { "Teo", "5" }, { "Ivo", "7" }, { "Ivo", "7" } });
             return rows;
         }() },
        { "fewer rows than counted", Rows(counted.begin(), counted.begin() + 3) },
    };
    for (const auto &c : cases) {
        std::vector<Contact> stored[2];
        ContactImport::Result results[2];
        // Each case runs twice: once without a count, and once with the counting pass over the
        // counted rows. Results are indexed by withCount, 0 without the count and 1 with it.
        for (const bool withCount : { false, true }) {
            TempAppFolder own;
            open();
            // One contact is present before the import.
            ASSERT_TRUE(store->AppendContact({ "Eva", "3", "", "" }, "GROUP:\\Family"));
            store->RefreshContactStore();
            ImportDuplicates present = ImportDuplicates::of(*store);
            ContactImport::Settings settings { labels, ContactImport::targetWords(), "list.csv", true };
            ContactImport::CountedRows count;
            if (withCount)
                ContactImport::countPresent(SheetTable { labels, counted }, settings, present, &count);
            settings.duplicates = &present;
            settings.counted = withCount ? &count : nullptr;
            results[withCount] = ContactImport::run(*store, SheetTable { labels, c.read }, settings,
                ProgressDisplay::instance());
            stored[withCount] = contacts();
        }
        // The count may only save work. Whatever rows are read, results and stored contacts must
        // equal those of the run that judged every row by its keys.
        EXPECT_EQ(results[1].imported, results[0].imported) << c.what;
        EXPECT_EQ(results[1].skipped, results[0].skipped) << c.what;
        EXPECT_EQ(results[1].refused, results[0].refused) << c.what;
        EXPECT_EQ(stored[1], stored[0]) << c.what;
    }
}
