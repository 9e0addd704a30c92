#include "contact_import.h"

#include "contact_store.h"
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
    void tick() override { m_position = m_source ? m_source() : 0; }
    bool cancelled() const override { return ++m_checks >= m_cancelAt; }
    void close() override { ++closed; }

    int shown = 0;
    int closed = 0;

private:
    Source m_source;
    int m_position = 0;
    int m_cancelAt;
    mutable int m_checks = 0;
};

struct Contact {
    QString name;
    QString mobile;
    QString group;
    bool operator==(const Contact &) const = default;
};

void PrintTo(const Contact &c, std::ostream *os)
{
    *os << "{" << c.name.toStdString() << "|" << c.mobile.toStdString() << "|" << c.group.toStdString()
        << "}";
}

const QStringList targets = { "none", "Name", "Mobile Phone" };

class ContactImportTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }
    void open()
    {
        store = std::make_unique<ContactStore>();
        store->OpenContactTables();
        store->BuildMembershipCache();
        store->BuildContactCache();
        store->RefreshList();
    }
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
        for (const valoresDeTabelas &entry : store->membershipCache()) {
            const TmeuPhotosData *contact = store->contactCache().find(entry.OrderPhotos);
            all.push_back(
                { contact ? contact->Name : "?", contact ? contact->PhoneMobile : "?", entry.Group });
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
    const Case cases[] = { { { "Name", "none" }, true }, { { "name", "Mobile Phone" }, false },
        { { "First Name", "Phone (mobile)" }, false }, { {}, false } };
    for (const Case &c : cases)
        EXPECT_EQ(ContactImport::hasNameColumn({ c.labels, targets, {}, true }), c.named)
            << c.labels.join(u'|').toStdString();
}

TEST_F(ContactImportTest, HeaderOnlyFileImportsNothing)
{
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
    CancellingProgress progress(2);
    const ContactImport::Result result
        = ContactImport::run(*store, table, { { "Name" }, targets, "big", true }, progress);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.imported, 200);
    EXPECT_EQ(progress.shown, 1);
    EXPECT_EQ(progress.closed, 1);
    store.reset();
    open();
    EXPECT_EQ(contacts().size(), 200u);
    EXPECT_EQ(contacts().back().name, "Person 199");
}

// More rows than one batch: every row is written, in file order.
TEST_F(ContactImportTest, LargeImportReachesTheFile)
{
    SheetTable table { { "Name", "Mobile Phone" }, {} };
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
    const int rows = 25000;
    for (int i = 0; i < rows; ++i)
        file.write(QStringLiteral("Ção %1;%2\r\n").arg(i).arg(910000000 + i).toUtf8());
    file.close();
    ImportSource source = ImportSource::open(path);
    ASSERT_EQ(source.failure, ReadFailure::None);
    ASSERT_TRUE(source.textReader);
    EXPECT_EQ(source.text.rows.size(), size_t(TextTableReader::previewRows));
    ASSERT_EQ(source.textReader->start(), ReadFailure::None);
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
    const ContactImport::Result result = ContactImport::run(
        *store, rows, { { "Name" }, targets, "list.csv", true }, ProgressDisplay::instance());
    EXPECT_TRUE(result.unread);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(result.imported, 150);
    EXPECT_EQ(contacts().size(), 150u);
}
