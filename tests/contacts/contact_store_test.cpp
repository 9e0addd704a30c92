/*
 * Tests ContactStore, which keeps contacts in photos.txt and their group memberships in
 * namesGroups.txt under smsSendalixDatabase, with caches of both and a filtered visible list. Each
 * test runs in a temporary application folder, with scripted dialogs that record their messages
 * and a fixed clock so stamps compare exactly. Opening runs four steps in order: open the tables,
 * build the membership cache, build the contact cache, refresh the list. Many tests close the
 * store, change or damage the files, then open a new store to check what it repairs at start.
 */
#include "contact_store.h"
#include "country_list.h"
#include "fixed_clock.h"
#include "scripted_dialogs.h"
#include "sqlite_database.h"
#include "temp_app_folder.h"
#include "win1252.h"
#include "qt_printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>

namespace {
class ContactStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { store = std::make_unique<ContactStore>(); }

    void open()
    {
        // Tests that reopen a store repeat these four steps in this order.
        store->OpenContactTables();
        store->BuildMembershipCache();
        store->BuildContactCache();
        store->RefreshList();
    }
    qint64 add(const QString &name, const QString &group = {})
    {
        // Adds a contact with a fixed phone and country in the given group, or -1 when no record
        // number comes back.
        return store->AppendContact({name, "912345678", "351", "Portugal"}, group).value_or(-1);
    }
    int contacts() { return store->ClientDataSetPhotos().recordCount(); }
    // Counts every stored membership row, not only the rows the list shows.
    int memberships() { return int(store->ClientDataSetNamesGroups().storedRows().size()); }
    QString dbFile(const char *name) const { return folder.filePath(QStringLiteral("smsSendalixDatabase/") + name); }

    TempAppFolder folder;
    ScriptedDialogs dialogs;
    FixedClock clock{QDateTime(QDate(2026, 5, 1), QTime(10, 0))};
    std::unique_ptr<ContactStore> store;
};
} // namespace

TEST_F(ContactStoreTest, EmptyFolderCreatesBothFilesWithNoRows)
{
    open();
    EXPECT_TRUE(QFile::exists(dbFile("photos.txt")));
    EXPECT_TRUE(QFile::exists(dbFile("namesGroups.txt")));
    EXPECT_EQ(contacts(), 0);
    EXPECT_EQ(memberships(), 0);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(ContactStoreTest, DeleteRuleRemovesContactWithItsLastMembership)
{
    struct Case
    {
        const char *what;
        bool secondMembership;
        int contactsLeft;
    };
    // With Ann's only membership deleted she goes; with a second one, in Work, she stays.
    const Case cases[] = {{"only membership", false, 0}, {"one of two", true, 1}};
    for (const Case &c : cases) {
        // Each case gets its own folder so the first case's files are not read by the second.
        TempAppFolder own;
        store = std::make_unique<ContactStore>();
        open();
        const qint64 ann = add("Ann");
        if (c.secondMembership)
            store->AddMembership(ann, "GROUP:\\Work");
        store->RefreshList();
        ASSERT_TRUE(store->FindMembership(ann)) << c.what;
        EXPECT_TRUE(store->DeleteCurrentRow()) << c.what;
        EXPECT_EQ(contacts(), c.contactsLeft) << c.what;
        EXPECT_EQ(store->contactCache().contains(ann), c.contactsLeft == 1) << c.what;
        // Released while its folder still exists.
        store.reset();
    }
}

TEST_F(ContactStoreTest, AddContactThenCancelLeavesTablesUnchanged)
{
    open();
    add("Ann");
    DataSet &groups = store->ClientDataSetNamesGroups();
    // An unsaved membership row and an unsaved name change are both pending, and CancelEditing
    // must undo both, leaving one and one.
    groups.append();
    store->ClientDataSetPhotos().setValue(QStringLiteral("Name"), QStringLiteral("Bob"));
    store->CancelEditing();
    EXPECT_EQ(contacts(), 1);
    EXPECT_EQ(memberships(), 1);
    EXPECT_FALSE(store->ClientDataSetPhotos().isEditing());
}

TEST_F(ContactStoreTest, SavedContactSurvivesAProcessThatNeverClosed)
{
    open();
    const qint64 ann = add("Ann", "GROUP:\\Family");
    ASSERT_GT(ann, 0);
    const QString uid = store->contactCache().value(ann).UID;
    EXPECT_EQ(uid.size(), 36);
    // No Close(): a fresh store reads the files as a killed process left them.
    ContactStore fresh;
    fresh.OpenContactTables();
    fresh.BuildMembershipCache();
    ASSERT_EQ(fresh.ClientDataSetPhotos().recordCount(), 1);
    EXPECT_EQ(fresh.ClientDataSetPhotos().value(QStringLiteral("Name")).toString(), QStringLiteral("Ann"));
    EXPECT_EQ(fresh.ClientDataSetPhotos().value(QStringLiteral("UID")).toString(), uid);
    EXPECT_EQ(fresh.ClientDataSetPhotos().value(QStringLiteral("ModificationTime")).toDateTime(), clock.now());
    EXPECT_EQ(fresh.groupNameList(), QStringList{"Family"});
    // New numbers stay above those of existing rows.
    EXPECT_EQ(fresh.AppendContact({"Bob", "", "", ""}, {}).value_or(-1), ann + 1);
}

TEST_F(ContactStoreTest, EditedNameIsStampedAndFoundBySearch)
{
    open();
    const qint64 ann = add("Ann");
    add("Anna");
    // A search before the edit, so the texts it compares were read before the name changed.
    store->listState().filterOn = true;
    store->listState().searchName = QStringLiteral("ann");
    store->RefreshList();
    ASSERT_EQ(store->visibleSet().count(), 2);
    const QString uid = store->contactCache().value(ann).UID;
    // A minute later, so the edit's stamp differs from the one given at creation.
    clock.set(clock.now().addSecs(60));
    ASSERT_TRUE(store->ChangeContact(ann, {"Zoe", "912345678", "351", "Portugal"}));
    EXPECT_EQ(store->contactCache().value(ann).UID, uid);
    EXPECT_EQ(store->contactCache().value(ann).modificationTime(), clock.now());
    store->listState().searchName = QStringLiteral("zo");
    store->RefreshList();
    EXPECT_EQ(store->visibleSet().count(), 1);
    // After the refresh the current membership row is the match, Ann now listed as Zoe.
    EXPECT_EQ(store->ClientDataSetNamesGroups().value(QStringLiteral("Name")).toString(), QStringLiteral("Zoe"));
    store->listState().searchName = QStringLiteral("ann");
    store->RefreshList();
    ASSERT_EQ(store->visibleSet().count(), 1);
    EXPECT_EQ(store->ClientDataSetNamesGroups().value(QStringLiteral("Name")).toString(), QStringLiteral("Anna"));
}

// The search index is built at an idle moment once start-up is over, not at the first search;
// contacts saved after it was built are found by their new names.
TEST_F(ContactStoreTest, SearchIndexIsBuiltWhenIdleAfterStartUp)
{
    // While loading is flagged, processing events builds no index; clearing the flag lets the next
    // idle moment build it.
    store->setLoadingAtStartup(true);
    open();
    add("Ann");
    QCoreApplication::processEvents();
    EXPECT_FALSE(store->searchIndexBuilt());
    store->setLoadingAtStartup(false);
    QCoreApplication::processEvents();
    ASSERT_TRUE(store->searchIndexBuilt());
    add("Joana");
    store->listState().filterOn = true;
    store->listState().searchName = QStringLiteral("an");
    store->RefreshList();
    // "an" matches Ann, known when the index was built, and Joana, saved after it.
    EXPECT_EQ(store->visibleSet().count(), 2);
}

// The cache reads contacts in the table's rows: a new contact stored where a deleted one was
// is found under its own number only, and the contacts around it keep theirs.
TEST_F(ContactStoreTest, ContactStoredWhereADeletedOneWasIsCachedUnderItsOwnNumber)
{
    open();
    const qint64 ann = add("Ann");
    const qint64 bob = add("Bob");
    ASSERT_TRUE(store->FindMembership(ann));
    ASSERT_TRUE(store->DeleteCurrentRow());
    const qint64 carla = add("Carla");
    EXPECT_FALSE(store->contactCache().contains(ann));
    // Neither contains nor find returns the deleted number.
    EXPECT_FALSE(store->contactCache().find(ann).has_value());
    EXPECT_EQ(store->contactCache().value(carla).Name, QStringLiteral("Carla"));
    EXPECT_EQ(store->contactCache().value(bob).Name, QStringLiteral("Bob"));
    ASSERT_TRUE(store->ChangeContact(carla, {"Carla Maria", "912345678", "351", "Portugal"}));
    EXPECT_EQ(store->contactCache().value(carla).Name, QStringLiteral("Carla Maria"));
    EXPECT_EQ(store->contactCache().size(), 2);
}

// A contact whose membership rows are all gone from the file is listed under no group.
TEST_F(ContactStoreTest, ContactWithoutMembershipIsListedAtOpen)
{
    open();
    add("Ann", "GROUP:\\Family");
    const qint64 bob = add("Bob", "GROUP:\\Family");
    // The store is released before its file is edited from outside.
    store.reset();
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.open(dbFile("namesGroups.txt"), false));
        // Removes every membership row of Bob's behind the store's back.
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM rows WHERE OrderPhotos=%1").arg(bob)));
    }
    store = std::make_unique<ContactStore>();
    open();
    // Open gives Bob back a membership row with an empty group, so there are two again.
    EXPECT_EQ(memberships(), 2);
    ASSERT_TRUE(store->FindMembership(bob, QString()));
    EXPECT_EQ(store->visibleSet().count(), 2);
    // Repaired once: the next start finds nothing to do.
    store = std::make_unique<ContactStore>();
    open();
    // The count stays at two, so no row was added twice.
    EXPECT_EQ(memberships(), 2);
}

// An older version killed between its two commits left membership rows whose contacts were
// rolled back, their record numbers free again in the contact file.
TEST_F(ContactStoreTest, MembershipRowsWithoutTheirContactAreDroppedAtStart)
{
    open();
    const qint64 ann = add("Ann", "GROUP:\\Family");
    store.reset();
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.open(dbFile("namesGroups.txt"), false));
        // Three membership rows for record numbers no contact has.
        for (qint64 lost = ann + 1; lost <= ann + 3; ++lost)
            ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO rows(\"Group\", OrderPhotos) VALUES('GROUP:\\Imported', %1)")
                                    .arg(lost)));
    }
    store = std::make_unique<ContactStore>();
    open();
    // The three rows are dropped and their group with them, leaving only Ann's.
    EXPECT_EQ(memberships(), 1);
    EXPECT_EQ(store->visibleSet().count(), 1);
    EXPECT_EQ(store->groupNameList(), QStringList { "Family" });
    // The next contacts take those numbers, and only the rows they are saved with.
    const qint64 bob = add("Bob", "GROUP:\\Work");
    const qint64 carl = add("Carl", "GROUP:\\Work");
    // Bob takes ann + 1, one of the numbers the dropped rows pointed at.
    EXPECT_EQ(bob, ann + 1);
    EXPECT_FALSE(store->FindMembership(bob, QStringLiteral("GROUP:\\Imported")));
    EXPECT_FALSE(store->FindMembership(carl, QStringLiteral("GROUP:\\Imported")));
    // Only his own Work row, none inherited.
    EXPECT_EQ(store->membershipCache().ordersOf(bob).size(), 1);
    store = std::make_unique<ContactStore>();
    open();
    // Ann's row plus Bob's and Carl's after reopening.
    EXPECT_EQ(memberships(), 3);
    EXPECT_EQ(store->groupNameList(), (QStringList { "Family", "Work" }));
    // This repair shows no message.
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Against a contact file made new (its damaged one kept aside) every row is orphaned: the rows
// go to a copy beside the membership file, so the next contact joins no stale group and every
// later start shows the same, while the damaged file and the copy can still be put back together.
TEST_F(ContactStoreTest, MembershipRowsOfAReplacedContactFileAreKeptAsideNotInherited)
{
    open();
    add("Ann", "GROUP:\\Family");
    store.reset();
    // The membership file's bytes before the contact file is damaged.
    const QByteArray membershipsBefore = [&] {
        QFile saved(dbFile("namesGroups.txt"));
        return saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
    }();
    QFile file(dbFile("photos.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 4096 'x' bytes leave photos.txt unreadable as a table, so open replaces it.
    file.write(QByteArray(4096, 'x'));
    file.close();
    store = std::make_unique<ContactStore>();
    open();
    EXPECT_EQ(contacts(), 0);
    // Every membership row is orphaned and taken out of the live file.
    EXPECT_EQ(memberships(), 0);
    const QStringList copies
        = QDir(QFileInfo(dbFile("namesGroups.txt")).path()).entryList({ "namesGroups.txt.orphans-*" });
    ASSERT_EQ(copies.size(), 1);
    QFile copy(QFileInfo(dbFile("namesGroups.txt")).dir().filePath(copies.first()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The copy holds the membership file byte for byte as it was.
    EXPECT_EQ(copy.readAll(), membershipsBefore);

    const qint64 bob = add("Bob");
    store = std::make_unique<ContactStore>();
    open();
    EXPECT_EQ(contacts(), 1);
    EXPECT_EQ(memberships(), 1);
    // Bob joins with one row of his own, and after reopening the counts stay one and one.
    EXPECT_EQ(store->membershipCache().ordersOf(bob).size(), 1);
}

TEST_F(ContactStoreTest, RecordNumbersAreNotGivenAgainAfterTheNewestContactIsDeleted)
{
    open();
    add("Ann");
    const qint64 bob = add("Bob", "GROUP:\\Work");
    ASSERT_TRUE(store->FindMembership(bob));
    ASSERT_TRUE(store->DeleteCurrentRow());
    // The number the next membership row would take once the newest contact is deleted.
    const qint64 newestRow = store->ClientDataSetNamesGroups().nextAutoInc();
    store = std::make_unique<ContactStore>();
    open();
    const qint64 carl = add("Carl", "GROUP:\\Work");
    // After reopening, Carl takes bob + 1, not Bob's number, and his membership row takes the
    // number noted before the reopen, so neither table gives a deleted number again.
    EXPECT_EQ(carl, bob + 1);
    EXPECT_EQ(store->membershipCache().ordersOf(carl).value(0), newestRow);
}

TEST_F(ContactStoreTest, ContactIsSavedOnlyWithItsMembershipRow)
{
    open();
    store->ClientDataSetPhotos().append();
    store->ClientDataSetPhotos().setValue(QStringLiteral("Name"), QStringLiteral("Ghost"));
    // A contact posted with no membership row is refused, editing ends and nothing is stored.
    EXPECT_FALSE(store->ClientDataSetPhotos().post());
    EXPECT_FALSE(store->isEditing());
    EXPECT_EQ(contacts(), 0);
}

TEST_F(ContactStoreTest, LongNameEndingInAPairIsStoredWhole)
{
    open();
    const QString smile = QString::fromUtf8("\U0001F600");
    // 254 letters plus a pair of two units; the name is cut before the pair, in the cache and
    // after reopening alike.
    const qint64 ann = add(QString(254, 'a') + smile);
    EXPECT_EQ(store->contactCache().value(ann).Name, QString(254, 'a'));
    store = std::make_unique<ContactStore>();
    open();
    EXPECT_EQ(store->contactCache().value(ann).Name, QString(254, 'a'));
}

TEST_F(ContactStoreTest, DamagedFileIsKeptAsideAndReplaced)
{
    QDir(folder.path()).mkpath(QStringLiteral("smsSendalixDatabase"));
    QByteArray junk(4096, 0);
    // Random bytes make the file unreadable as a table.
    for (char &byte : junk)
        byte = char(QRandomGenerator::global()->generate());
    QFile file(dbFile("photos.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(junk);
    file.close();

    open();
    // One message, naming the damaged file.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].contains(QStringLiteral("photos.txt")));
    EXPECT_EQ(contacts(), 0);
    const QStringList aside = QDir(folder.filePath("smsSendalixDatabase")).entryList({"photos.txt.damaged-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(folder.filePath("smsSendalixDatabase/" + aside[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The damaged file is kept aside byte for byte.
    EXPECT_EQ(kept.readAll(), junk);
    EXPECT_GT(add("Ann"), 0); // the new table takes rows
}

namespace {
// Everything a store holds after appends, as lines; each UID is checked and then left out,
// since every contact gets a new one.
QStringList storeContents(ContactStore &store)
{
    QStringList lines;
    QSet<QString> uids;
    for (DataSet::Values row : store.ClientDataSetPhotos().storedRows()) {
        // Column 4 holds the UID.
        const QString uid = row[4].toString();
        EXPECT_EQ(uid.size(), 36) << uid.toStdString();
        EXPECT_FALSE(uids.contains(uid)) << uid.toStdString();
        uids << uid;
        // Blanked so rows compare equal across stores and paths.
        row[4] = QVariant();
        QStringList texts;
        for (const QVariant &value : row)
            texts << (value.isNull() ? QStringLiteral("<null>") : value.toString());
        lines << "contact " + texts.join('|');
    }
    for (const DataSet::Values &row : store.ClientDataSetNamesGroups().storedRows())
        lines << QStringLiteral("membership %1|%2|%3")
                     .arg(row[0].toString(), row[1].toString(), row[2].toString());
    // For each cached membership, the contact cached under its OrderPhotos number.
    for (const valoresDeTabelas &entry : store.membershipCache()) {
        const TmeuPhotosData contact = store.contactCache().value(entry.OrderPhotos);
        lines << QStringLiteral("cached %1|%2|%3|%4|%5|%6|%7|%8")
                     .arg(entry.Order)
                     .arg(store.membershipCache().groupOf(entry))
                     .arg(entry.OrderPhotos)
                     .arg(contact.Name, contact.PhoneMobile, contact.countryPrefix, contact.countryName,
                         contact.ModificationTime);
    }
    DataSet &listed = store.ClientDataSetNamesGroups();
    // Columns 0 and 3 of each listed row, in list order.
    for (int position = 0; position < listed.recordCount(); ++position)
        lines << "listed " + listed.valueAt(position, 0).toString() + '|'
                + listed.valueAt(position, 3).toString();
    lines << "groups " + store.groupNameList().join('|');
    lines << QStringLiteral("contacts %1").arg(store.ClientDataSetPhotos().recordCount());
    return lines;
}
} // namespace

TEST_F(ContactStoreTest, BulkAppendStoresWhatThePerRowPathStores)
{
    const QString smile = QString::fromUtf8("\U0001F600");
    std::vector<std::pair<ContactStore::ContactFields, QString>> rows = {
        { { "Ana", "912", "351", "Portugal" }, "GROUP:\\Work" },
        // Every field too long, cut before a pair that would not fit whole.
        { { QString(254, 'b') + smile, QString(29, '9') + smile, "3519" + smile, QString(39, 'c') + smile },
            "GROUP:\\b" },
        { { QString::fromUtf8("José"), "", "", "" }, QString() }, // no group given: the picker's
        { { "Rui", "913", "", "" }, "GROUP:\\work" },
        { { "", "", "", "" }, "GROUP:\\" },
    };
    // Enough for the tables' many-row writes too.
    for (int i = 0; i < 70; ++i)
        rows.push_back({ { QStringLiteral("Contact %1").arg(i), QString::number(910000000 + i), "351", "" },
            "GROUP:\\many" });
    QStringList perRow;
    enum Path { PerRow, OneByOne, Many };
    // The per-row path, AppendContact then RefreshContactStore, gives the reference contents;
    // BulkAppendContact one by one and BulkAppendContacts by runs must match it exactly.
    for (const Path path : { PerRow, OneByOne, Many }) {
        TempAppFolder own;
        store = std::make_unique<ContactStore>();
        open();
        // An existing contact first, so the bulk rows follow stored ones.
        ASSERT_GT(add("Before"), 0);
        store->listState().showGroup = true;
        store->listState().pickerText = "Friends";
        if (path == OneByOne) {
            // Each bulk path opens with beginBulkAppend then beginBulk, and ends with endBulk then
            // endBulkAppend.
            store->beginBulkAppend();
            store->beginBulk();
            for (const auto &[fields, group] : rows)
                ASSERT_TRUE(store->BulkAppendContact(fields, group));
            store->endBulk();
            store->endBulkAppend();
        } else if (path == Many) {
            // Runs of one group each, as an import gives them.
            store->beginBulkAppend();
            store->beginBulk();
            for (size_t first = 0; first < rows.size();) {
                std::vector<ContactStore::ContactFields> run;
                size_t next = first;
                // Nullness is compared too, since a null QString equals an empty one; without it
                // José's null group would join the run of an empty group.
                for (; next < rows.size() && rows[next].second == rows[first].second
                     && rows[next].second.isNull() == rows[first].second.isNull();
                     ++next)
                    run.push_back(rows[next].first);
                ASSERT_TRUE(store->BulkAppendContacts(run, rows[first].second));
                first = next;
            }
            store->endBulk();
            store->endBulkAppend();
        } else {
            for (const auto &[fields, group] : rows)
                ASSERT_TRUE(store->AppendContact(fields, group));
            store->RefreshContactStore();
        }
        store->RefreshList();
        // Contents from the live store, then from the files read again, joined in one list.
        QStringList contents = storeContents(*store);
        // The files hold the same rows when read again.
        store = std::make_unique<ContactStore>();
        open();
        contents << storeContents(*store);
        if (path == PerRow)
            perRow = contents;
        else
            EXPECT_EQ(contents, perRow) << path;
        store.reset();
    }
}

TEST(CountryListTest, ReadsAtMostFiveHundredPairs)
{
    TempAppFolder folder;
    QStringList lines{"header"};
    // 600 name and prefix line pairs follow the header, and only the first 500 are read.
    for (int i = 0; i < 600; ++i)
        lines << QStringLiteral("Country %1").arg(i) << QString::number(i);
    ASSERT_TRUE(Win1252::writeLines(folder.filePath(CountryList::fileName), lines));
    const CountryList list = CountryList::load();
    ASSERT_EQ(list.countries().size(), 500);
    EXPECT_EQ(list.countries().last().name, QStringLiteral("Country 499"));
    // prefixOf looks a country up by its name.
    EXPECT_EQ(list.prefixOf(QStringLiteral("Country 7")), QStringLiteral("7"));
}
