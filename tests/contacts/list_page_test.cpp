#include "contact_store.h"
#include "dictionary.h"
#include "language_state.h"
#include "list_page.h"
#include "scripted_dialogs.h"
#include "temp_app_folder.h"
#include "translator.h"
#include "win1252.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

// Readable texts in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << text.toStdString();
}

namespace {
class ListPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        page = std::make_unique<ListPage>();
        page->resize(540, 630);
        QObject::connect(page.get(), &ListPage::captionChanged, [this](const QString &c) { caption = c; });
        store().OpenContactTables();
    }
    void TearDown() override { page.reset(); }

    ContactStore &store() { return page->store(); }
    template <typename T> T *find(const char *name)
    {
        T *child = page->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    qint64 add(const QString &name, const QString &group = {}, const QString &phone = "900",
               const QString &country = "Portugal")
    {
        return store().AppendContact({name, phone, "351", country}, group).value_or(-1);
    }
    void start()
    {
        store().BuildMembershipCache();
        store().BuildContactCache();
        page->FillGroupPicker();
        page->RefreshList();
    }
    QStringList listed()
    {
        QStringList names;
        QAbstractItemModel *model = find<QTableView>("DBGridListaFotos")->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data().toString();
        return names;
    }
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
    void goToRow(int row) { store().ClientDataSetNamesGroups().moveTo(row); }

    TempAppFolder folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<ListPage> page;
    QString caption;
};
} // namespace

TEST_F(ListPageTest, NameAndPhoneFilterFoldsOnlyPlainLetters)
{
    add("Ann", {}, "912000");
    add("Joana", {}, "931000");
    add("DANIEL", {}, "915000");
    add(QString::fromUtf8("ÂNGELA"), {}, "912111");
    start();
    find<QCheckBox>("CheckBoxSearches")->setChecked(true);
    type(find<QLineEdit>("editSearchName"), "an");
    EXPECT_EQ(listed(), (QStringList{"Ann", "Joana", "DANIEL"}));
    type(find<QLineEdit>("EditSearchPhoneMobile"), "91");
    EXPECT_EQ(listed(), (QStringList{"Ann", "DANIEL"}));
    EXPECT_TRUE(caption.endsWith("  Search filter is on."));
}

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
                if (entry.Group == "GROUP:\\Team")
                    joined << store().contactCache().value(entry.OrderPhotos).Name;
            EXPECT_EQ(joined, c.expected) << c.button;
        }
        page.reset();
    }
}

TEST_F(ListPageTest, LongJoinAsksEveryHundredRowsAndStopsOnNo)
{
    for (int i = 0; i < 250; ++i)
        add(QString("C%1").arg(i));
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
        half += entry.Group == "GROUP:\\Half";
    EXPECT_EQ(half, 100);
}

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

    while (!store().ClientDataSetNamesGroups().isEmpty())
        cancel->click();
    cancel->click();
    EXPECT_EQ(dialogs.shown.last(), "No contact selected!");
}

// The grid follows the row as Validate moves it; that must not re-enter the save.
TEST_F(ListPageTest, ValidateWhileTheGridShowsTheRowKeepsItListed)
{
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
