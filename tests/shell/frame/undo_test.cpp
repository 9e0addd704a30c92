// Undo and redo through the real main window: every action that removes contacts or rows, and an
// import, comes back exactly (contacts, membership rows, groups and numbers) and goes again.
#include "component_tree.h"
#include "contact_store.h"
#include "dictionary.h"
#include "fixed_clock.h"
#include "form_contact_manager.h"
#include "form_import_export_from_excel.h"
#include "language_state.h"
#include "list_page.h"
#include "qt_printers.h"
#include "scripted_dialogs.h"
#include "temp_app_folder.h"
#include "undo_history.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A snapshot of the stored rows of both tables. Equality compares every row and value in order, so
// a row restored with a changed value or in a different position counts as a difference.
struct Tables
{
    QList<DataSet::Values> contacts;
    QList<DataSet::Values> memberships;
    bool operator==(const Tables &other) const
    {
        return contacts == other.contacts && memberships == other.memberships;
    }
};

// googletest uses this to print Tables in failure messages: contact rows first, then membership
// rows, one row per line, with null values shown as null.
void PrintTo(const Tables &tables, std::ostream *out)
{
    for (const auto *rows : {&tables.contacts, &tables.memberships}) {
        for (const DataSet::Values &row : *rows) {
            for (const QVariant &value : row)
                *out << (value.isNull() ? "null" : value.toString().toStdString()) << " ";
            *out << "\n";
        }
    }
}

class UndoThroughMainWindow : public ::testing::Test
{
public: // the table of actions below reaches the fixture through a reference

    // The window comes from the member initialiser; its tables are opened before each test adds
    // rows.
    void SetUp() override { store().OpenContactTables(); }

    ContactStore &store() { return list().store(); }
    ListPage &list() { return *window->listPage(); }
    // Uses EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns a
    // value; a missing name is reported and nullptr is returned.
    template <typename T> T *find(const char *name)
    {
        T *found = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Returns the new contact's number, or -1 when AppendContact gives none. With the default
    // empty group the contact joins no group.
    qint64 add(const QString &name, const QString &group = {})
    {
        return store().AppendContact({name, "900", "351", "Portugal"}, group).value_or(-1);
    }
    // Ann in Family and Work, Bob in Family, Cy in Work, Dan in no group.
    void addFamilyAndWork()
    {
        const qint64 ann = add("Ann", "GROUP:\\Family");
        store().AddMembership(ann, "GROUP:\\Work");
        add("Bob", "GROUP:\\Family");
        add("Cy", "GROUP:\\Work");
        add("Dan");
    }
    // Has to run after the test's rows are in place, because the caches, picker and list are built
    // from what the tables hold at that point. Loading at startup is switched off before the list
    // is refreshed.
    void start()
    {
        store().BuildMembershipCache();
        store().BuildContactCache();
        list().FillGroupPicker();
        store().setLoadingAtStartup(false);
        list().RefreshList();
        window->pageControl()->setCurrentWidget(&list());
        window->show();
        QApplication::processEvents();
    }
    Tables tables()
    {
        return {store().ClientDataSetPhotos().storedRows(), store().ClientDataSetNamesGroups().storedRows()};
    }
    QStringList listed()
    {
        QStringList names;
        // Names come from column 0 of the grid's model, in display order.
        QAbstractItemModel *model = find<QTableView>("DBGridListaFotos")->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data().toString();
        return names;
    }
    void goToName(const QString &name)
    {
        // The name's index in the grid is used as the row of the names-groups table, so the grid
        // must show that table's rows in the same order.
        const int row = int(listed().indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        store().ClientDataSetNamesGroups().moveTo(row);
    }
    void showGroup(const QString &name)
    {
        // Sets the picker's text, then turns on showing only the selected group.
        find<QComboBox>("ComboBoxAlbums")->setEditText(name);
        find<QCheckBox>("CheckBoxShowAlbum")->setChecked(true);
    }
    void undo() { find<QAction>("Undo1")->trigger(); }
    void redo() { find<QAction>("Redo1")->trigger(); }
    QString notice() { return find<QLabel>("LabelUndo")->text(); }

    // A fresh folder and window, as at the first start of the program.
    void freshStart()
    {
        // The old window is destroyed before its folder, and the new folder is in place before the
        // new window opens its tables.
        window.reset();
        folder.reset();
        folder = std::make_unique<TempAppFolder>();
        window = std::make_unique<TFormContactManager>();
        store().OpenContactTables();
    }
    // Ana imported from list.csv, into the group of that name unless another is given.
    void importAna(const QString &group = {})
    {
        TFormImportExportFromExcel importWindow;
        importWindow.setContactList(&store(), find<QTableView>("DBGridListaFotos"));
        // A semicolon-separated file with CRLF line ends: a header row and one contact.
        const QString path = writeFile("list.csv", "Nome;Telemovel\r\nAna;912\r\n");
        ASSERT_TRUE(importWindow.ImportFromFile(path));
        // With no group given the import keeps its own group, which the picker test below shows as
        // list.csv.
        if (!group.isEmpty())
            importWindow.findChild<QComboBox *>("ComboBoxGroupnNameExcel")->setEditText(group);
        importWindow.findChild<QPushButton *>("BitBtn1")->click();
        // An ASSERT failure in this void helper only leaves the helper; the calling case carries
        // on.
        ASSERT_TRUE(notice().startsWith("1 contact imported")) << notice().toStdString();
    }
    QString writeFile(const char *name, const QByteArray &bytes)
    {
        const QString path = folder->filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Members are built in order and destroyed in reverse, so the window is created after the
    // folder and destroyed before it.
    std::unique_ptr<TempAppFolder> folder = std::make_unique<TempAppFolder>();
    // Supplies the yes/no answers a test scripts and records the texts of the dialogs shown, which
    // the tests search for changed since.
    ScriptedDialogs dialogs;
    FixedClock clock{QDateTime(QDate(2026, 5, 1), QTime(10, 0))};
    std::unique_ptr<TFormContactManager> window = std::make_unique<TFormContactManager>();
};

TEST_F(UndoThroughMainWindow, EveryRemovalIsUndoneAndRedoneExactly)
{
    // Each case gives an action's name, the steps that run it on the fixture, and the start of the
    // notice it must leave.
    const struct
    {
        const char *action;
        std::function<void(UndoThroughMainWindow &)> run;
        const char *notice;
    } cases[] = {
        {"Delete contact",
         [](UndoThroughMainWindow &t) {
             t.goToName("Bob");
             t.find<QPushButton>("BitBtnCancelContact")->click();
         },
         "1 contact removed"},
        {"the grid's Delete key",
         [](UndoThroughMainWindow &t) {
             t.goToName("Dan");
             // The Delete key asks a yes/no question; the scripted answer is yes.
             t.dialogs.yesNoAnswers = {true};
             QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
             QApplication::sendEvent(t.find<QTableView>("DBGridListaFotos"), &key);
         },
         "1 contact removed"},
        {"the list menu's Remove",
         [](UndoThroughMainWindow &t) {
             t.goToName("Cy");
             t.find<QAction>("Remove1")->trigger();
         },
         "1 contact removed"},
        {"Remove all", [](UndoThroughMainWindow &t) { t.find<QPushButton>("BitBtn14")->click(); },
         "4 contacts removed"},
        {"Delete Group",
         [](UndoThroughMainWindow &t) {
             // Family holds Ann and Bob. Ann is also in Work and stays, so only Bob goes and the
             // notice counts 1.
             t.showGroup("Family");
             t.find<QPushButton>("ButtonDeleteAlbum")->click();
         },
         "1 contact removed"},
        {"Delete Group of contacts all in another group too",
         [](UndoThroughMainWindow &t) {
             t.showGroup("Family");
             t.find<QPushButton>("ButtonDeleteAlbum")->click();
             t.showGroup("Work");
             t.find<QPushButton>("ButtonDeleteAlbum")->click();
             t.undo(); // Work is back; only Family's removal is left to undo
         },
         "1 contact removed"},
    };
    // Each case starts from a fresh folder and window, so no case inherits rows or history from
    // another.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        freshStart();
        addFamilyAndWork();
        start();
        const Tables before = tables();
        const QStringList listedBefore = listed();

        c.run(*this);
        const Tables after = tables();
        // ASSERT stops the case if the action changed nothing, so the undo checks never pass on
        // unchanged tables.
        ASSERT_NE(after, before);
        EXPECT_TRUE(notice().startsWith(QString::fromLatin1(c.notice))) << notice().toStdString();

        undo();
        EXPECT_EQ(tables(), before);
        EXPECT_EQ(store().groupNameList(), (QStringList{"Family", "Work"}));
        // Undo, redo and undo again: redo must give exactly the state after the action, and the
        // second undo exactly the state before it.
        redo();
        EXPECT_EQ(tables(), after);
        undo();
        EXPECT_EQ(tables(), before);
        // rfind at position 0 is a prefix test. The listing check is skipped for both Delete Group
        // cases, whose grid was filtered to a group.
        if (std::string(c.action).rfind("Delete Group", 0) != 0) {
            EXPECT_EQ(listed(), listedBefore);
        }
        // No dialog about rows changed since the action may appear at any point in the round trip.
        EXPECT_TRUE(dialogs.shown.filter("changed since").isEmpty());
    }
}

TEST_F(UndoThroughMainWindow, FiveThousandRemovedComeBackWithTheirNumbers)
{
    std::vector<ContactStore::ContactFields> many;
    // Each contact gets its own number, from 910000000 to 910004999, so a restore that mixed them
    // up would fail the table comparison.
    for (int i = 0; i < 5000; ++i)
        many.push_back({QStringLiteral("Contact %1").arg(i), QString::number(910000000 + i), "351", "Portugal"});
    store().beginBulkAppend();
    ASSERT_TRUE(store().BulkAppendContacts(many, "GROUP:\\Many"));
    store().endBulkAppend();
    add("Kept", "GROUP:\\Other");
    start();
    // With Many shown, Remove all removes only its 5000 contacts and leaves Kept, which is why one
    // contact row remains.
    showGroup("Many");
    const Tables before = tables();

    find<QPushButton>("BitBtn14")->click();
    EXPECT_EQ(store().ClientDataSetPhotos().totalRowCount(), 1);
    // The count uses a thousands separator and is followed by an em dash and an Undo link.
    EXPECT_EQ(notice(), QString::fromUtf8("5,000 contacts removed \u2014 <a href=\"undo\">Undo</a>"));
    EXPECT_TRUE(find<QAction>("Undo1")->isEnabled());
    EXPECT_FALSE(find<QAction>("Redo1")->isEnabled());

    QElapsedTimer timer;
    timer.start();
    undo();
    // Restoring all 5000 contacts must take less than 5000 milliseconds.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(tables(), before);
    EXPECT_EQ(listed().size(), 5000);
    // After an undo the notice is empty and redo becomes available.
    EXPECT_TRUE(notice().isEmpty());
    EXPECT_TRUE(find<QAction>("Redo1")->isEnabled());

    // New contacts get numbers past every number handed out, the restored ones included.
    const qint64 newer = add("Newer");
    // The first value of each restored row is the contact number, and every one of them must be
    // below the newly added contact's number.
    for (const DataSet::Values &row : before.contacts)
        EXPECT_LT(row[0].toLongLong(), newer);
}

TEST_F(UndoThroughMainWindow, UndoKeysAreTheDesktopOnes)
{
    EXPECT_EQ(find<QAction>("Undo1")->shortcut(), QKeySequence(QKeySequence::Undo));
    // Redo has two shortcuts, in this order.
    EXPECT_EQ(find<QAction>("Redo1")->shortcuts(),
              (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
}

TEST_F(UndoThroughMainWindow, ImportIsUndoneByOneStepAndRedoneWithTheSameNumbers)
{
    addFamilyAndWork();
    start();
    TFormImportExportFromExcel importWindow;
    importWindow.setContactList(&store(), find<QTableView>("DBGridListaFotos"));
    const Tables before = tables();
    const QString path = writeFile("list.csv", "Nome;Telemovel\r\nAna;912\r\nRui;913\r\nEva;914\r\n");
    ASSERT_TRUE(importWindow.ImportFromFile(path));
    importWindow.findChild<QPushButton *>("BitBtn1")->click();
    const Tables imported = tables();
    ASSERT_EQ(imported.contacts.size(), before.contacts.size() + 3);
    EXPECT_TRUE(notice().startsWith("3 contacts imported"));

    // A single undo takes away all three imported contacts.
    undo();
    EXPECT_EQ(tables(), before);
    redo();
    EXPECT_EQ(tables(), imported);
}

// A save or delete outside the history of a row a step would take away, or of a contact a step
// needs to put its rows back, ends the history as it happens; other edits leave it alone.
TEST_F(UndoThroughMainWindow, AnEditOfTheSameRowsEndsTheHistoryAtOnce)
{
    // Puts the row in edit mode, sets Name to the old name plus Maria, and commits the edit with
    // the Validate button.
    const auto rename = [](UndoThroughMainWindow &t, const char *name) {
        t.goToName(QString::fromLatin1(name));
        t.store().EditCurrentRow();
        t.store().ClientDataSetPhotos().setValue(QStringLiteral("Name"), QStringLiteral("%1 Maria").arg(name));
        t.find<QPushButton>("BitBtnNewContact")->click(); // Validate
    };
    // With "Show selected group" on, "Selected" takes the row out of the group, outside the history.
    const auto takeOutOfGroup = [](UndoThroughMainWindow &t, const char *group, const char *name) {
        t.showGroup(QString::fromLatin1(group));
        t.goToName(QString::fromLatin1(name));
        t.find<QPushButton>("BitBtnAddSelectedToAlbum")->click();
    };
    // ends tells whether the edit must end the history at once or leave the earlier step available
    // to undo.
    const struct
    {
        const char *edit;
        std::function<void(UndoThroughMainWindow &)> actions;
        bool ends;
    } cases[] = {
        {"an imported contact renamed", [&](UndoThroughMainWindow &t) { t.importAna(); rename(t, "Ana"); }, true},
        {"an imported contact joined to a group",
         [](UndoThroughMainWindow &t) {
             t.importAna();
             t.goToName("Ana");
             t.find<QComboBox>("ComboBoxAlbums")->setEditText("Work");
             t.find<QPushButton>("BitBtnAddSelectedToAlbum")->click();
         },
         true},
        {"an imported row taken out of its group",
         [&](UndoThroughMainWindow &t) {
             t.importAna();
             // An import with no group given puts Ana into the group list.csv.
             takeOutOfGroup(t, "list.csv", "Ana");
         },
         true},
        {"a contact put back by an undo renamed (its removal could not be redone)",
         [&](UndoThroughMainWindow &t) {
             t.goToName("Bob");
             t.find<QPushButton>("BitBtnCancelContact")->click();
             t.undo();
             rename(t, "Bob");
         },
         true},
        {"the last row of a contact a removal puts rows back to taken out",
         [&](UndoThroughMainWindow &t) {
             t.showGroup("Family");
             t.find<QPushButton>("ButtonDeleteAlbum")->click(); // Ann stays, in Work
             takeOutOfGroup(t, "Work", "Ann");
         },
         true},
        {"another contact renamed after an import", [&](UndoThroughMainWindow &t) { t.importAna(); rename(t, "Dan"); },
         false},
        {"a contact renamed after a removal of other rows",
         [&](UndoThroughMainWindow &t) {
             t.goToName("Bob");
             t.find<QPushButton>("BitBtnCancelContact")->click();
             rename(t, "Dan");
         },
         false},
    };
    // dialogs.shown is cleared after setup, so only dialogs raised by this case's actions are
    // checked.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edit);
        freshStart();
        addFamilyAndWork();
        start();
        dialogs.shown.clear();
        c.actions(*this);
        const Tables edited = tables();
        // An ended history disables undo and clears the notice. In every case redo stays off,
        // since nothing has been undone yet.
        EXPECT_EQ(find<QAction>("Undo1")->isEnabled(), !c.ends);
        EXPECT_FALSE(find<QAction>("Redo1")->isEnabled());
        EXPECT_EQ(notice().isEmpty(), c.ends) << notice().toStdString();
        undo();
        // When the history has ended, undo changes nothing; otherwise it takes back the earlier
        // step and makes redo available.
        if (c.ends) {
            EXPECT_EQ(tables(), edited);
        } else {
            EXPECT_NE(tables(), edited);
            EXPECT_TRUE(find<QAction>("Redo1")->isEnabled());
        }
        EXPECT_TRUE(dialogs.shown.filter("changed since").isEmpty());
    }
}

// The group an import brought goes from the picker with the import, and comes back with it; a
// group that was there before stays.
TEST_F(UndoThroughMainWindow, TheGroupPickerFollowsAnImportUndoneAndRedone)
{
    const auto pickerItems = [this] {
        QStringList items;
        const auto *picker = find<QComboBox>("ComboBoxAlbums");
        for (int i = 0; i < picker->count(); ++i)
            items << picker->itemText(i);
        return items;
    };
    addFamilyAndWork();
    start();
    importAna();
    // The group the import brought appears in the picker next to the groups that were already
    // there.
    EXPECT_EQ(pickerItems(), (QStringList{"Family", "list.csv", "Work"}));
    undo();
    EXPECT_EQ(pickerItems(), (QStringList{"Family", "Work"}));
    EXPECT_EQ(store().groupNameList(), (QStringList{"Family", "Work"}));
    redo();
    EXPECT_EQ(pickerItems(), (QStringList{"Family", "list.csv", "Work"}));
    // This undo takes the import away again, so the second import starts from Family and Work
    // only.
    undo();

    importAna("Family");
    undo();
    // Family existed before the import, so undoing the import leaves it in the picker.
    EXPECT_EQ(pickerItems(), (QStringList{"Family", "Work"}));
}

TEST_F(UndoThroughMainWindow, HistorySurvivesALanguageSwitch)
{
    addFamilyAndWork();
    start();
    const Tables before = tables();
    find<QPushButton>("BitBtn14")->click();

    Dictionary::instance().load(SENDALIX_DATA_DIR "/inglPort.tra");
    LanguageState::instance().setLanguageIsEnglish(false);
    // The whole tree is translated and the change is then announced, so the notice shown before
    // the switch now reads in Portuguese.
    TranslateComponentTree(window.get());
    AnnounceLanguageChange(window.get());
    EXPECT_TRUE(notice().startsWith(QString::fromUtf8("4 contactos removidos"))) << notice().toStdString();
    EXPECT_EQ(find<QAction>("Undo1")->text(), "Anular");

    // The history recorded before the switch still restores the tables exactly.
    undo();
    EXPECT_EQ(tables(), before);
    // Both singletons are reset so later tests do not inherit Portuguese.
    LanguageState::instance().reset();
    Dictionary::instance().clear();
}

} // namespace
