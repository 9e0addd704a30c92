#include "bench_data.h"
#include "contact_store.h"
#include "dialogs.h"
#include "list_page.h"
#include "sqlite_database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <benchmark/benchmark.h>

namespace {
// Answers Yes to every question, shows nothing.
class YesDialogs final : public Dialogs
{
public:
    void message(const QString &, Kind) override {}
    bool askYesNo(const QString &) override { return true; }
    std::optional<QString> inputText(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseOpenFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseSaveFile(const QString &, const QString &, const QString &) override { return {}; }
    void closeAll() override {}
};

// As many at 1,000,000 contacts as at 100,000, so the first search's extra work weighs the same.
constexpr int keystrokeRounds = 10;

// Types "a", then "an", into the name search with the filter on: seconds per keystroke.
double KeystrokeSeconds(ListPage &page, int rounds)
{
    auto *name = page.findChild<QLineEdit *>(QStringLiteral("editSearchName"));
    page.findChild<QCheckBox *>(QStringLiteral("CheckBoxSearches"))->setChecked(true);
    const QString typed = QStringLiteral("an");
    const double seconds = SecondsOf([&] {
        for (int i = 0; i < rounds; ++i) {
            name->setText(typed.left(1));
            name->setText(typed);
        }
    });
    return seconds / (rounds * 2);
}

// Opens the tables in the program's folder as start-up does, the list shown, and lets the
// idle moments that follow build the search index, as they do before the user types.
void OpenList(ContactStore &store, ListPage &page)
{
    page.resize(540, 630);
    store.OpenContactTables();
    store.BuildMembershipCache();
    store.BuildContactCache();
    page.FillGroupPicker();
    page.RefreshList();
    QDeadlineTimer idle(std::chrono::minutes(1));
    while (!store.searchIndexBuilt() && !idle.hasExpired())
        QCoreApplication::processEvents();
}
} // namespace

void RunListBench()
{
    // The same tables as the million-row run, a tenth the size; Group0 holds 10,000 contacts.
    PlaceBenchTables(100000, 150000);
    YesDialogs dialogs;
    Dialogs::install(&dialogs);
    ContactStore store;
    ListPage page(&store);
    OpenList(store, page);

    constexpr int rounds = keystrokeRounds;
    const double keystroke = KeystrokeSeconds(page, rounds);
    const QString path = QDir::current().filePath(QString::fromLatin1(ContactStore::folderName) + "/" +
                                                  ContactStore::contactFileName);
    SqliteDatabase db;
    db.open(path, false);
    const double like = SecondsOf([&] {
        for (int i = 0; i < rounds * 2; ++i) {
            SqliteStatement select = db.prepare(QStringLiteral("SELECT * FROM rows WHERE Name LIKE '%an%'"));
            int rows = 0;
            while (select.step())
                ++rows;
            benchmark::DoNotOptimize(rows);
        }
    }) / (rounds * 2);
    Report("list.keystroke_100k_ms", keystroke * 1000, "ms");
    Report("list.sqlite_like_100k_ms", like * 1000, "ms");
    Report("list.keystroke_ratio", keystroke / like, "x");
    page.Clearallsearchcriteria1Click();

    auto *picker = page.findChild<QComboBox *>(QStringLiteral("ComboBoxAlbums"));
    auto *show = page.findChild<QCheckBox *>(QStringLiteral("CheckBoxShowAlbum"));
    picker->setEditText(QStringLiteral("Group0"));
    const double showGroup = SecondsOf([&] {
        for (int i = 0; i < rounds; ++i) {
            show->setChecked(true);
            show->setChecked(false);
        }
    });
    Report("list.show_group_10k_ms", showGroup * 1000 / (rounds * 2), "ms");

    show->setChecked(true);
    store.ClientDataSetNamesGroups().last();
    show->setChecked(false);
    // Join the first 10,000 rows of the whole list to a new group.
    picker->setEditText(QStringLiteral("Joined"));
    store.ClientDataSetNamesGroups().moveTo(9999);
    const double join = SecondsOf([&] { page.findChild<QPushButton *>("BitBtnAddUntilCursor")->click(); });
    Report("list.join_10k_s", join, "s");
    Dialogs::install(nullptr);
    RunInOwnProcess("list-1m");
}

// One keystroke over 1,000,000 contacts and 1,500,000 memberships.
void RunListMillionBench()
{
    PlaceBenchTables(1000000, 1500000);
    YesDialogs dialogs;
    Dialogs::install(&dialogs);
    ContactStore store;
    ListPage page(&store);
    OpenList(store, page);
    Report("list.keystroke_1m_ms", KeystrokeSeconds(page, keystrokeRounds) * 1000, "ms");
    Dialogs::install(nullptr);
}
