/*
 * Drives ListPage through its child widgets, found by object name, the way a user would. Contacts
 * are added straight to the page's ContactStore, and the tests check the listed names, the
 * caption, button labels and the stored rows. The fixture makes a page on a temporary app folder
 * with scripted dialogs, which record every message and answer yes/no questions from yesNoAnswers
 * in order. start() builds the caches, fills the group picker and refreshes the list. restart()
 * rebuilds the page on the same folder to check what was saved.
 */
#include "contact_store.h"
#include "dictionary.h"
#include "language_state.h"
#include "list_page.h"
#include "scripted_dialogs.h"
#include "temp_app_folder.h"
#include "translator.h"
#include "win1252.h"

#include "win1252.h"
#include "qt_printers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
class ListPageTest : public ::testing::Test
{
protected:
    void SetUp() override { makePage(); }
    // captionChanged keeps caption at the latest title, and the contact tables are opened before
    // any contact is added.
    void makePage()
    {
        page = std::make_unique<ListPage>();
        page->resize(540, 630);
        QObject::connect(page.get(), &ListPage::captionChanged, [this](const QString &c) { caption = c; });
        store().OpenContactTables();
    }
    // The page is destroyed before the fixture's folder and dialogs go.
    void TearDown() override { page.reset(); }

    // The store belongs to the page, so after makePage this refers to the new page's store.
    ContactStore &store() { return page->store(); }
    // A child missing under that name is reported as a failure, with the name.
    template <typename T> T *find(const char *name)
    {
        T *child = page->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Adds a contact with the prefix 351 and returns its key, or -1 when AppendContact returns
    // nothing.
    qint64 add(const QString &name, const QString &group = {}, const QString &phone = "900",
               const QString &country = "Portugal")
    {
        return store().AppendContact({name, phone, "351", country}, group).value_or(-1);
    }
    // Caches first, then the group picker and the list, which are filled from them.
    void start()
    {
        store().BuildMembershipCache();
        store().BuildContactCache();
        page->FillGroupPicker();
        page->RefreshList();
    }
    // Column 0 of the grid, in row order; row indexes here match those used by goToRow.
    QStringList listed()
    {
        QStringList names;
        QAbstractItemModel *model = find<QTableView>("DBGridListaFotos")->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data().toString();
        return names;
    }
    // Grows the text one character at a time with setText, so every intermediate text reaches the
    // editor's change handlers, as keystrokes would.
    void type(QLineEdit *edit, const QString &text)
    {
        for (QChar c : text)
            edit->setText(edit->text() + c);
    }
    void showGroup(const QString &name)
    {
        find<QComboBox>("ComboBoxAlbums")->setEditText(name);
        find<QCheckBox>("CheckBoxShowAlbum")->setChecked(true);
    }
    // Moves the NamesGroups data set that the grid shows, which also sets the panel's current
    // contact.
    void goToRow(int row) { store().ClientDataSetNamesGroups().moveTo(row); }
    void goToName(const QString &name)
    {
        const int row = int(listed().indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        goToRow(row);
    }
    // Types into a panel editor as the user does (each edit reaches the table).
    void typeInto(const char *editor, const QString &text)
    {
        auto *edit = find<QLineEdit>(editor);
        edit->setText(text);
        Q_EMIT edit->textEdited(text);
    }
    // Types into the group picker as the user does.
    void typeGroup(const QString &name)
    {
        QLineEdit *edit = find<QComboBox>("ComboBoxAlbums")->lineEdit();
        edit->setText(name);
        Q_EMIT edit->textEdited(name);
    }
    void click(const char *button) { find<QAbstractButton>(button)->click(); }
    // Adds a contact with the panel's buttons, as the user does.
    void addInPanel(const QString &name)
    {
        // The first click opens a new contact and the second validates it.
        click("BitBtnNewContact");
        typeInto("DBEditNameOriginal", name);
        click("BitBtnNewContact");
    }
    // Counted with totalRowCount rather than recordCount.
    int contacts() { return store().ClientDataSetPhotos().totalRowCount(); }
    int memberships() { return store().ClientDataSetNamesGroups().totalRowCount(); }
    // A program start on the same folder.
    void restart()
    {
        page.reset();
        makePage();
        start();
    }

    TempAppFolder folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<ListPage> page;
    QString caption;
};
} // namespace

// "an" matches all four names, ÂNGELA included because no accent was typed. The phone filter "91"
// then leaves only 912000 and 915000: both filters hold at once.
TEST_F(ListPageTest, NameAndPhoneFilterBothHold)
{
    add("Ann", {}, "912000");
    add("Joana", {}, "931000");
    add("DANIEL", {}, "915000");
    add(QString::fromUtf8("ÂNGELA"), {}, "922111");
    start();
    find<QCheckBox>("CheckBoxSearches")->setChecked(true);
    type(find<QLineEdit>("editSearchName"), "an");
    EXPECT_EQ(listed(), (QStringList{"Ann", "Joana", "DANIEL", QString::fromUtf8("ÂNGELA")}));
    type(find<QLineEdit>("EditSearchPhoneMobile"), "91");
    EXPECT_EQ(listed(), (QStringList{"Ann", "DANIEL"}));
    EXPECT_TRUE(caption.endsWith("  Search filter is on."));
}

TEST_F(ListPageTest, NameSearchIgnoresCaseInEveryScriptAndAccentsWhenNoneAreTyped)
{
    const QString decomposedJose = QString::fromUtf8("Jose\u0301");
    const QStringList names = {"Ann", "Joana", "DANIEL", QString::fromUtf8("ÂNGELA"), QString::fromUtf8("Ángela Núñez"),
                               QString::fromUtf8("João"), decomposedJose, QString::fromUtf8("Νίκος"),
                               QString::fromUtf8("ΣΟΦΙΑ"), QString::fromUtf8("Дмитрий"), QString::fromUtf8("Алёна"),
                               QString::fromUtf8("Straße")};
    for (const QString &name : names)
        add(name);
    start();
    find<QCheckBox>("CheckBoxSearches")->setChecked(true);
    const struct
    {
        const char *typed;
        QStringList found;
    } cases[] = {
        {"an", {"Ann", "Joana", "DANIEL", names[3], names[4]}},
        {"AN", {"Ann", "Joana", "DANIEL", names[3], names[4]}},
        {"angela", {names[3], names[4]}},
        {"ángela", {names[4]}},          // an accent typed must be there
        {"ÁNGELA", {names[4]}},
        {"ela n", {names[4]}},           // blanks count as typed
        {"nunez", {names[4]}},
        {"joao", {names[5]}},
        {"joão", {names[5]}},
        {"josé", {decomposedJose}},      // composed or not, the same letter
        {"jose", {decomposedJose}},
        {"νίκος", {names[7]}},
        {"ΝΙΚΟΣ", {names[7]}},           // final and medial sigma are one letter
        {"σοφια", {names[8]}},
        {"дмитрий", {names[9]}},
        {"ДМИТ", {names[9]}},
        {"алена", {names[10]}},
        {"алён", {names[10]}},
        {"strasse", {names[11]}},        // sharp s is ss
        {"x", {}},
    };
    // Each case replaces the whole search text, so cases do not build on one another.
    for (const auto &c : cases) {
        auto *edit = find<QLineEdit>("editSearchName");
        edit->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(listed(), c.found) << c.typed;
    }
}

// The first character only ticks the search checkbox and both rows stay listed; the second narrows
// the list to Ann.
TEST_F(ListPageTest, FirstKeystrokeTicksFilterWithoutFiltering)
{
    add("Ann");
    add("Bob");
    start();
    auto *name = find<QLineEdit>("editSearchName");
    type(name, "a");
    EXPECT_TRUE(find<QCheckBox>("CheckBoxSearches")->isChecked());
    EXPECT_EQ(listed().size(), 2);
    type(name, "n");
    EXPECT_EQ(listed(), QStringList{"Ann"});
}

// Ann belongs to Family and Work but is listed once. Showing Family also places NamesGroups on
// Ann's Family row.
TEST_F(ListPageTest, ContactInTwoGroupsIsListedOnce)
{
    const qint64 ann = add("Ann", "GROUP:\\Family");
    store().AddMembership(ann, "GROUP:\\Work");
    add("Bob", "GROUP:\\Work");
    start();
    EXPECT_EQ(listed(), (QStringList{"Ann", "Bob"}));
    showGroup("Family");
    EXPECT_EQ(listed(), QStringList{"Ann"});
    EXPECT_EQ(store().ClientDataSetNamesGroups().value("Group").toString(), "GROUP:\\Family");
}

// Seven contacts in Family and one in Work: with Family shown the caption counts 7, not 8, and the
// add/remove box reads "Remove".
TEST_F(ListPageTest, CaptionTellsPositionCountAndGroup)
{
    start();
    EXPECT_EQ(caption, "Sendalix SMS Sender - No contacts.");
    for (int i = 0; i < 7; ++i)
        add(QString("F%1").arg(i), "GROUP:\\Family");
    add("Other", "GROUP:\\Work");
    start();
    showGroup("Family");
    EXPECT_EQ(caption, "Sendalix SMS Sender - 1 of 7 contacts.  ALBUM = \"Family\"");
    EXPECT_EQ(find<QGroupBox>("GroupBoxAddRemove")->title(), "Remove");
}

// The translation file holds English and Portuguese words in pairs of lines. After the language
// flag changes, the LanguageChange event makes the caption be composed again. LanguageState and
// Dictionary are reset at the end because they are shared instances.
TEST_F(ListPageTest, CaptionIsComposedAgainWhenTheLanguageChanges)
{
    ASSERT_TRUE(Win1252::writeLines(folder.filePath("inglPort.tra"), {"of", "de", "contacts.", "contactos."}));
    LoadDictionary();
    add("Ann");
    add("Bob");
    start();
    LanguageState::instance().setLanguageIsEnglish(false);
    QEvent changed(QEvent::LanguageChange);
    QCoreApplication::sendEvent(page.get(), &changed);
    EXPECT_EQ(caption, "Sendalix SMS Sender - 1 de 2 contactos.");
    LanguageState::instance().reset();
    Dictionary::instance().clear();
}

// Five rows with the cursor on R3. Joining with BitBtnJuntarTodas takes R3 to the end, joined from
// the last row back. BitBtnAddUntilCursor takes R1 to R3. With the group shown the same buttons
// remove those rows instead, and contacts left in no group are deleted, leaving 2.
TEST_F(ListPageTest, RangeButtonsOnTheThirdOfFiveRows)
{
    struct Case
    {
        const char *button;
        bool removing;
        QStringList expected; // joined rows in order, or the rows left
    };
    const Case cases[] = {
        {"BitBtnJuntarTodas", false, {"R5", "R4", "R3"}},
        {"BitBtnAddUntilCursor", false, {"R1", "R2", "R3"}},
        {"BitBtnJuntarTodas", true, {"R1", "R2"}},
        {"BitBtnAddUntilCursor", true, {"R4", "R5"}},
    };
    for (const Case &c : cases) {
        // Each case gets its own folder and page, so the stored rows start empty.
        TempAppFolder own;
        page = std::make_unique<ListPage>();
        store().OpenContactTables();
        for (int i = 1; i <= 5; ++i)
            add(QString("R%1").arg(i), c.removing ? "GROUP:\\Team" : QString());
        start();
        if (c.removing)
            showGroup("Team");
        else
            find<QComboBox>("ComboBoxAlbums")->setEditText("Team");
        goToRow(2);
        ASSERT_TRUE(find<QPushButton>(c.button)->isEnabled()) << c.button;
        ASSERT_EQ(store().ClientDataSetNamesGroups().position(), 2);
        find<QPushButton>(c.button)->click();

        if (c.removing) {
            EXPECT_EQ(listed(), c.expected) << c.button;
            EXPECT_EQ(store().ClientDataSetPhotos().recordCount(), 2) << c.button;
        } else {
            QStringList joined;
            for (const valoresDeTabelas &entry : store().membershipCache())
                if (store().membershipCache().groupOf(entry) == "GROUP:\\Team")
                    joined << store().contactCache().value(entry.OrderPhotos).Name;
            EXPECT_EQ(joined, c.expected) << c.button;
        }
        page.reset();
    }
}

// 250 contacts with the cursor on the last row. The join asks after 100 and 200 rows; two yes
// answers let it finish. The second join gets no at the first question, so exactly 100 rows join
// Half.
TEST_F(ListPageTest, LongJoinAsksEveryHundredRowsAndStopsOnNo)
{
    store().beginBulk();
    for (int i = 0; i < 250; ++i)
        add(QString("C%1").arg(i));
    store().endBulk();
    start();
    find<QComboBox>("ComboBoxAlbums")->setEditText("Big");
    goToRow(249);
    dialogs.yesNoAnswers = {true, true};
    find<QPushButton>("BitBtnAddUntilCursor")->click();
    EXPECT_EQ(dialogs.shown, (QStringList{"Already 100 contacts. Continue?", "Already 200 contacts. Continue?"}));

    dialogs.shown.clear();
    dialogs.yesNoAnswers = {false};
    find<QComboBox>("ComboBoxAlbums")->setEditText("Half");
    goToRow(249);
    find<QPushButton>("BitBtnAddUntilCursor")->click();
    EXPECT_EQ(dialogs.shown, QStringList{"Already 100 contacts. Continue?"});
    int half = 0;
    for (const valoresDeTabelas &entry : store().membershipCache())
        half += store().membershipCache().groupOf(entry) == "GROUP:\\Half";
    EXPECT_EQ(half, 100);
}

// Deleting Family removes Bob, who has no other group, and keeps Ann through Work. The group view
// is then closed and the picker cleared.
TEST_F(ListPageTest, DeleteGroupRemovesContactsWithoutAnotherGroup)
{
    const qint64 ann = add("Ann", "GROUP:\\Family");
    store().AddMembership(ann, "GROUP:\\Work");
    add("Bob", "GROUP:\\Family");
    add("Cy", "GROUP:\\Work");
    start();
    showGroup("Family");
    find<QPushButton>("ButtonDeleteAlbum")->click();
    EXPECT_FALSE(find<QCheckBox>("CheckBoxShowAlbum")->isChecked());
    EXPECT_TRUE(find<QComboBox>("ComboBoxAlbums")->currentText().isEmpty());
    EXPECT_EQ(listed(), (QStringList{"Ann", "Cy"}));
    EXPECT_EQ(store().ClientDataSetPhotos().recordCount(), 2);
}

// BitBtn14 removes all contacts. The zero-interval timer fires while the removal lets events run,
// and its fifth tick clicks the button again, which stops the removal part way and restores its
// label.
TEST_F(ListPageTest, StopDuringRemoveAllKeepsTheRest)
{
    for (int i = 0; i < 20; ++i)
        add(QString("C%1").arg(i));
    start();
    auto *removeAll = find<QPushButton>("BitBtn14");
    int ticks = 0;
    QTimer stopper;
    stopper.setInterval(0);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (++ticks == 5)
            removeAll->click();
    });
    stopper.start();
    removeAll->click();
    stopper.stop();
    const int left = store().ClientDataSetPhotos().recordCount();
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 20);
    EXPECT_EQ(removeAll->text(), "Remove all");
}

// A contact with no country still sends the prefix 351 and its number, with an empty country.
TEST_F(ListPageTest, DoubleClickWithoutCountryFillsPrefixAndNumber)
{
    add("Ann", {}, "912", QString());
    start();
    QStringList sent;
    QObject::connect(page.get(), &ListPage::sendFormRequested,
                     [&](const QString &country, const QString &prefix, const QString &number) {
                         sent = {country, prefix, number};
                     });
    auto *grid = find<QTableView>("DBGridListaFotos");
    Q_EMIT grid->doubleClicked(grid->model()->index(0, 0));
    EXPECT_EQ(sent, (QStringList{"", "351", "912"}));
}

// New contact turns into Validate; Cancel restores the label and adds nothing. Validating with a
// name adds a second contact.
TEST_F(ListPageTest, PanelAddValidateAndCancel)
{
    add("Ann");
    start();
    auto *newContact = find<QPushButton>("BitBtnNewContact");
    auto *cancel = find<QPushButton>("BitBtnCancelContact");
    newContact->click();
    EXPECT_EQ(newContact->text(), "Validate");
    cancel->click();
    EXPECT_EQ(newContact->text(), "New contact");
    EXPECT_EQ(store().ClientDataSetPhotos().recordCount(), 1);

    newContact->click();
    auto *name = find<QLineEdit>("DBEditNameOriginal");
    name->setText("Bob");
    Q_EMIT name->textEdited("Bob");
    newContact->click();
    EXPECT_EQ(store().ClientDataSetPhotos().recordCount(), 2);
    page->RefreshList();
    EXPECT_EQ(listed(), (QStringList{"Ann", "Bob"}));

    // The panel shows the current row's contact; an edit changes that one only.
    goToRow(0);
    EXPECT_EQ(name->text(), "Ann");
    name->setText("Anna");
    Q_EMIT name->textEdited("Anna");
    newContact->click();
    page->RefreshList();
    EXPECT_EQ(listed(), (QStringList{"Anna", "Bob"}));

    // While rows remain, the cancel button deletes the current one. With none left, one more click
    // shows the "No contact selected!" message.
    while (!store().ClientDataSetNamesGroups().isEmpty())
        cancel->click();
    cancel->click();
    EXPECT_EQ(dialogs.shown.last(), "No contact selected!");
}

// The grid follows the row as Validate moves it; that must not re-enter the save.
TEST_F(ListPageTest, ValidateWhileTheGridShowsTheRowKeepsItListed)
{
    // The search "ann" lists three rows. Ann 10 is renamed to a name that still matches, so it
    // must stay listed with no row added or lost.
    for (const char *name : {"Ann 10", "Bob", "Ann 20", "Ann 30"})
        add(name);
    start();
    page->show();
    type(find<QLineEdit>("editSearchName"), "ann");
    goToRow(0);
    auto *name = find<QLineEdit>("DBEditNameOriginal");
    name->setText("Ann Tenth");
    Q_EMIT name->textEdited("Ann Tenth");
    find<QPushButton>("BitBtnNewContact")->click();
    EXPECT_EQ(listed(), (QStringList{"Ann Tenth", "Ann 20", "Ann 30"}));
    EXPECT_EQ(store().ClientDataSetNamesGroups().totalRowCount(), 4);
    EXPECT_EQ(name->text(), "Ann Tenth");
}

// Edit on the navigator edits the row with its contact: the panel's buttons then cancel or
// save that edit, and never delete.
TEST_F(ListPageTest, NavigatorEditThenCancelOrValidateKeepsTheContacts)
{
    // Cancelling a navigator edit leaves both contacts after a restart, and validating one saves
    // the rename without adding a contact.
    add("Ann");
    add("Bob");
    start();
    goToRow(1);
    click("DBNavigator2Edit");
    EXPECT_EQ(find<QPushButton>("BitBtnNewContact")->text(), "Validate");
    EXPECT_EQ(find<QPushButton>("BitBtnCancelContact")->text(), "Cancel");
    click("BitBtnCancelContact");
    EXPECT_FALSE(store().isEditing());
    EXPECT_EQ(find<QPushButton>("BitBtnCancelContact")->text(), "Delete contact");
    restart();
    EXPECT_EQ(listed(), (QStringList {"Ann", "Bob"}));

    goToRow(1);
    click("DBNavigator2Edit");
    typeInto("DBEditNameOriginal", "Bobby");
    click("BitBtnNewContact");
    EXPECT_FALSE(store().isEditing());
    restart();
    EXPECT_EQ(listed(), (QStringList {"Ann", "Bobby"}));
    EXPECT_EQ(contacts(), 2);
}

// Ann is in Family twice and in Work; Bob only in Family; Cy only in Work.
TEST_F(ListPageTest, RemoveAllAndDeleteGroupTakeEveryRowOfAContact)
{
    struct Case {
        const char *button;
        const char *shownGroup;
        QStringList left;
    };
    const Case cases[] = {
        {"BitBtn14", nullptr, {}},
        {"ButtonDeleteAlbum", "Family", {"Ann", "Cy"}},
    };
    for (const Case &c : cases) {
        TempAppFolder own;
        makePage();
        // Ann has two Family rows and one Work row, so her Family rows must all go while her Work
        // row keeps her listed in the second case.
        const qint64 ann = add("Ann", "GROUP:\\Family");
        store().AddMembership(ann, "GROUP:\\Work");
        store().AddMembership(ann, "GROUP:\\Family");
        add("Bob", "GROUP:\\Family");
        add("Cy", "GROUP:\\Work");
        start();
        if (c.shownGroup)
            showGroup(c.shownGroup);
        click(c.button);
        page->RefreshList();
        EXPECT_EQ(listed(), c.left) << c.button;
        EXPECT_EQ(contacts(), c.left.size()) << c.button;
        int family = 0;
        for (const valoresDeTabelas &entry : store().membershipCache())
            family += !entry.deleted && store().membershipCache().groupOf(entry) == "GROUP:\\Family";
        EXPECT_EQ(family, 0) << c.button;
        page.reset();
    }
}

// Ann has two rows in Family. The first removal takes one row and she stays listed once. The
// second takes the last, and with no other group left her contact is deleted.
TEST_F(ListPageTest, RemovingOneOfTwoRowsInTheShownGroupKeepsTheContactListed)
{
    const qint64 ann = add("Ann", "GROUP:\\Family");
    store().AddMembership(ann, "GROUP:\\Family");
    add("Bob", "GROUP:\\Family");
    start();
    showGroup("Family");
    goToName("Ann");
    click("BitBtnAddSelectedToAlbum");
    EXPECT_EQ(listed(), (QStringList {"Ann", "Bob"}));
    EXPECT_TRUE(caption.endsWith(" of 2 contacts.  ALBUM = \"Family\"")) << caption.toStdString();
    goToName("Ann");
    click("BitBtnAddSelectedToAlbum");
    EXPECT_EQ(listed(), QStringList {"Bob"});
    EXPECT_EQ(contacts(), 1);
}

// Removing the row of a contact being added abandons both; no contact without a row is saved.
TEST_F(ListPageTest, RemoveWhileAddingCancelsTheNewContact)
{
    // Both removal paths run while a new contact is being typed. Each must cancel it, so that
    // after a restart only Ann and her single membership remain.
    const std::function<void(ListPage &)> removals[] = {
        [](ListPage &page) { page.Remove1Click(); },
        [](ListPage &page) { page.Jointoalbum1Click(); }, // "Selected" while a group is shown
    };
    for (const auto &remove : removals) {
        TempAppFolder own;
        makePage();
        add("Ann", "GROUP:\\Family");
        start();
        showGroup("Family");
        click("BitBtnNewContact");
        typeInto("DBEditNameOriginal", "Ghost");
        remove(*page);
        EXPECT_FALSE(store().isEditing());
        EXPECT_EQ(find<QPushButton>("BitBtnNewContact")->text(), "New contact");
        click("BitBtnNewContact"); // starts a new contact, saves nothing
        click("BitBtnCancelContact");
        restart();
        EXPECT_EQ(contacts(), 1);
        EXPECT_EQ(memberships(), 1);
        page.reset();
    }
}

// Family and FAMILY are offered as one entry, spelled as first added. Picking it shows the group,
// and only Ann, stored under the first spelling, is listed.
TEST_F(ListPageTest, GroupSpelledInTwoCasesIsOfferedAsFirstSeen)
{
    add("Ann", "GROUP:\\Family");
    add("Bob", "GROUP:\\FAMILY");
    add("Cy", "GROUP:\\Work");
    start();
    auto *picker = find<QComboBox>("ComboBoxAlbums");
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->itemText(0), "Family");
    picker->setCurrentIndex(0);
    Q_EMIT picker->activated(0);
    EXPECT_TRUE(find<QCheckBox>("CheckBoxShowAlbum")->isChecked());
    EXPECT_EQ(listed(), QStringList {"Ann"});
}

// 79 letters followed by a two-unit character: the grid shows only the 79 letters, with the
// character dropped rather than split.
TEST_F(ListPageTest, NamesAreCutBetweenCharacters)
{
    const QString smile = QString::fromUtf8("\U0001F600");
    add(QString(79, 'a') + smile);
    start();
    EXPECT_EQ(listed(), QStringList {QString(79, 'a')});

    // Typed at the end of a full name field, half the character would have fitted.
    goToRow(0);
    // After 254 letters the character typed at the end does not fit whole, so it is dropped. The
    // name is validated and saved as the 254 letters.
    typeInto("DBEditNameOriginal", QString(254, 'b'));
    auto *name = find<QLineEdit>("DBEditNameOriginal");
    name->end(false);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, smile);
    QApplication::sendEvent(name, &key);
    click("BitBtnNewContact");
    EXPECT_EQ(name->text(), QString(254, 'b'));
    restart();
    EXPECT_EQ(store().ClientDataSetPhotos().value("Name").toString(), QString(254, 'b'));
}

TEST_F(ListPageTest, DeleteKeyOnTheGridAsksFirst)
{
    add("Ann");
    add("Bob");
    start();
    auto *grid = find<QTableView>("DBGridListaFotos");
    // The grid's third column is 55 pixels wide.
    EXPECT_EQ(grid->columnWidth(2), 55);
    // The first pass answers no and keeps both contacts; the second answers yes and deletes one.
    for (bool yes : {false, true}) {
        dialogs.shown.clear();
        dialogs.yesNoAnswers = {yes};
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(grid, &key);
        EXPECT_EQ(dialogs.shown, QStringList{"Delete record?"});
        EXPECT_EQ(contacts(), yes ? 1 : 2);
    }
}

// Contacts added and joined after the list was built are listed once each.
TEST_F(ListPageTest, JoinsNeverListAContactTwice)
{
    // Five contacts added through the panel after start. Jose joins Family and Work, and Joana
    // joins Family. Every contact must still be listed once, and the caption shows the cursor on
    // Jose, the second row.
    start();
    for (const char *name : {"Ann", "Jose", "Joana", "Bob", "Cy"})
        addInPanel(name);
    typeGroup("Family");
    goToName("Jose");
    click("BitBtnAddSelectedToAlbum");
    goToName("Joana");
    click("BitBtnAddSelectedToAlbum");
    typeGroup("Work");
    goToName("Jose");
    click("BitBtnAddSelectedToAlbum");
    EXPECT_EQ(listed(), (QStringList {"Ann", "Jose", "Joana", "Bob", "Cy"}));
    EXPECT_EQ(caption, "Sendalix SMS Sender - 2 of 5 contacts.");
}

TEST_F(ListPageTest, CaptionFollowsTheFirstContactsOfAFreshInstall)
{
    start();
    EXPECT_EQ(caption, "Sendalix SMS Sender - No contacts.");
    // Each contact added through the panel becomes the current row, so the caption reads "i of i"
    // after each add.
    for (int i = 1; i <= 5; ++i) {
        addInPanel(QString("C%1").arg(i));
        EXPECT_EQ(caption, QString("Sendalix SMS Sender - %1 of %1 contacts.").arg(i));
    }
    goToRow(2);
    EXPECT_EQ(caption, "Sendalix SMS Sender - 3 of 5 contacts.");
}

TEST_F(ListPageTest, CountryPickedForTheFirstContactFillsThePrefix)
{
    // The first line is a header, then country names and prefixes alternate, so index 1 is Spain
    // with 34.
    ASSERT_TRUE(Win1252::writeLines(folder.filePath("countryNameAndPrefixes.txt"),
                                    {"header", "Portugal", "351", "Spain", "34"}));
    page->LoadCountryList();
    start();
    click("BitBtnNewContact");
    auto *country = find<QComboBox>("DBComboBoxCountryName");
    country->setCurrentIndex(1);
    Q_EMIT country->activated(1);
    EXPECT_EQ(find<QLineEdit>("DBEditCountryPrefix")->text(), "34");
}

TEST_F(ListPageTest, PanelIsEmptyAndClosedWhileNothingIsListed)
{
    add("Ann");
    start();
    auto *name = find<QLineEdit>("DBEditNameOriginal");
    EXPECT_EQ(name->text(), "Ann");
    // "zz" matches no one, so the panel is cleared and made read-only, and the country picker is
    // disabled.
    type(find<QLineEdit>("editSearchName"), "zz");
    ASSERT_TRUE(listed().isEmpty());
    EXPECT_EQ(name->text(), "");
    EXPECT_TRUE(name->isReadOnly());
    EXPECT_FALSE(find<QComboBox>("DBComboBoxCountryName")->isEnabled());

    // A new contact can still be added from the empty list.
    click("BitBtnNewContact");
    EXPECT_FALSE(name->isReadOnly());
    click("BitBtnCancelContact");
    // Clearing the search lists Ann again and the panel shows her as editable.
    page->Clearallsearchcriteria1Click();
    EXPECT_EQ(name->text(), "Ann");
    EXPECT_FALSE(name->isReadOnly());
}
