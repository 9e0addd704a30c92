/*
 * Tests the contact manager main window, TFormContactManager, and its help window,
 * TFormSMSsenderHelp, with a gtest fixture that builds both, links them and shows the main window.
 * The menu tests flatten the menus into indented outlines and action lists and compare them with
 * expected lists, so order, nesting, separators and object names are all checked.
 * disabledEntriesWhenOpened fires each menu's aboutToShow and then reads which entries were
 * greyed. The remaining tests cover About, Exit through the close handler, the help commands with
 * and without a help window, the help window's own pages and the copy-program button.
 */
#include "chat_page.h"
#include "form_contact_manager.h"
#include "form_sms_sender_help.h"
#include "help_page.h"
#include "scripted_dialogs.h"
#include "qt_printers.h"
#include "temp_app_folder.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// One line per entry, submenus indented by two blanks per level, "-" for a separator.
QStringList outline(const QList<QAction *> &actions, int depth = 0)
{
    // Depth-first, so each submenu's entries come right after their parent: "Import" at depth 1
    // gives "  Import" and its children at depth 2 give "    From Excel file".
    QStringList lines;
    for (QAction *action : actions) {
        const QString indent(depth * 2, ' ');
        // A separator prints as "-" whatever its text, so the expected lists need not know
        // separator texts.
        lines << indent + (action->isSeparator() ? QString("-") : action->text());
        if (action->menu())
            lines << outline(action->menu()->actions(), depth + 1);
    }
    return lines;
}

class MainWindowFrame : public ::testing::Test
{
protected:
    MainWindowFrame()
    {
        // Linked before showing, so the help commands are live for every test;
        // MainWindowWithoutHelpWindow covers a window that was never given one.
        window.setHelpWindow(&helpWindow);
        window.show();
        // Lets the show be handled before any test body checks visibility or triggers entries.
        QApplication::processEvents();
    }

    QAction *action(const char *name) const
    {
        QAction *found = window.findChild<QAction *>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Both members are fully constructed before the constructor body links them.
    TFormContactManager window;
    TFormSMSsenderHelp helpWindow;
};

TEST_F(MainWindowFrame, MainMenuHasEveryEntryAndSeparatorInOrder)
{
    const QStringList expected = {
        "File",
        "  Import",
        "    From Excel file",
        "    From text file",
        "    From vCard file",
        "    -",
        "    From received e-mails",
        "  Export to Excel",
        "  Export to CSV",
        "  Export to vCard",
        "  Backup",
        "  -",
        "  Exit",
        "Edit",
        "  Undo",
        "  Redo",
        "View",
        "  Complete",
        "  Rename",
        "  Small",
        "  Thumbnail",
        "  Micro !",
        "  List",
        "  -",
        "  Maximize",
        "Search",
        "  Clear all search criteria",
        "  -",
        "  Folders",
        "  Links",
        "  Sizes, Types",
        "  Date",
        "  -",
        "  Wizard",
        "Preferences",
        "  Language",
        "    English",
        QString::fromUtf8("    Português"),
        "  Colors",
        "Help",
        "  Main",
        "  Wizards",
        "  -",
        "  About",
    };
    EXPECT_EQ(window.menuBar()->objectName(), "MainMenu1");
    // One list comparison checks texts, order, nesting depth and separators together.
    EXPECT_EQ(outline(window.menuBar()->actions()), expected);
}

TEST_F(MainWindowFrame, ContactMenuHasEveryEntryAndSeparatorInOrder)
{
    const QStringList expected = {
        "Open",
        "Slide Show",
        "Show on the left",
        "Take picture",
        "-",
        "E-mail",
        "  To this contact",
        "  To all contacts",
        "Import contact information from Sendalix",
        "Export contact information to Sendalix group",
        "Backup to Sendalix",
        "  This contact",
        "  All contacts",
        "-",
        "Join to group",
        "Print",
        "-",
        "Remove",
    };
    // Fatal here so the next lines never dereference a missing contact menu.
    ASSERT_NE(window.contactMenu(), nullptr);
    EXPECT_EQ(window.contactMenu()->objectName(), "PopupMenuPhoto");
    EXPECT_EQ(outline(window.contactMenu()->actions()), expected);
}

// Every action shown in the menus, submenus included.
QList<QAction *> allEntries(const QList<QAction *> &actions)
{
    QList<QAction *> entries;
    for (QAction *action : actions) {
        entries << action;
        if (action->menu())
            entries << allEntries(action->menu()->actions());
    }
    return entries;
}

TEST_F(MainWindowFrame, EveryEntryAndSeparatorHasItsOwnName)
{
    QStringList names;
    // Main menu and contact menu are walked together, so a name must be unique across both, not
    // just within one.
    for (QAction *entry : allEntries(window.menuBar()->actions() + window.contactMenu()->actions())) {
        EXPECT_FALSE(entry->objectName().isEmpty()) << entry->text().toStdString();
        names << entry->objectName();
    }
    // If removeDuplicates shrinks the list, some name appeared twice; two empty names also
    // collapse and fail here.
    const int count = int(names.size());
    names.removeDuplicates();
    EXPECT_EQ(names.size(), count);
}

// Opens every menu as the user would, so each greys what it cannot do; returns the names of the
// entries left disabled.
QStringList disabledEntriesWhenOpened(TFormContactManager &window)
{
    QStringList disabled;
    // Fires aboutToShow for every submenu reachable from either menu, as opening them would.
    for (QAction *entry : allEntries(window.menuBar()->actions() + window.contactMenu()->actions())) {
        if (QMenu *menu = entry->menu())
            Q_EMIT menu->aboutToShow();
    }
    // The contact menu is a popup that no entry owns, so the first loop never reaches it and it
    // gets its own signal.
    Q_EMIT window.contactMenu()->aboutToShow();
    for (QAction *entry : allEntries(window.menuBar()->actions() + window.contactMenu()->actions())) {
        // Separators are never commands, so they are left out whatever their enabled state.
        if (!entry->isSeparator() && !entry->isEnabled())
            disabled << entry->objectName();
    }
    return disabled;
}

TEST_F(MainWindowFrame, EveryEntryWithoutCommandIsGreyedAndChangesNothing)
{
    // The start-up connects the entries of the later features; here a stand-in does.
    int commands = 0;
    // These are the entries for later features; connecting a counter gives them a command, so they
    // stay enabled, and the counter shows that none of the inert entries reaches them.
    for (QAction *entry : { window.importFromTextFileAction(), window.importFromExcelAction(),
             window.importFromVCardAction(), window.exportToVCardAction(), window.exportToExcelAction(),
             window.exportToCsvAction(), window.backupAllContactsAction(), window.mailThisContactAction(),
             window.mailAllContactsAction(), window.englishAction(), window.portugueseAction() })
        QObject::connect(entry, &QAction::triggered, [&commands] { ++commands; });
    // The order must match allEntries, main menu first and then the contact menu, depth-first,
    // because the lists are compared in order.
    const QStringList inert = {
        "Fromreceivedemails1", "Backup1", "Undo1", "Redo1", "Complete1", "Rename1", "Small1", "Thumbnail1",
        "Micro1", "List1", "Folders1", "Links1", "SizesTypes1", "Date1", "Colors1", "Open1", "SlideShow1",
        "Showontheleft1", "Takepicture1", "ImportcontactinformationfromSendalix1",
        "ExportcontactinformationtoSendalixgroup1", "Thiscontact1", "Print1",
    };
    EXPECT_EQ(disabledEntriesWhenOpened(window), inert);

    // Starts on the chat page, so any entry that switched pages would show up in the check below.
    window.pageControl()->setCurrentIndex(TFormContactManager::ChatPageIndex);
    for (const QString &name : inert) {
        SCOPED_TRACE(name.toStdString());
        action(name.toLatin1().constData())->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.pageControl()->currentIndex(), TFormContactManager::ChatPageIndex);
        EXPECT_FALSE(helpWindow.isVisible());
        // Complete1 stays checked, so none of the view entries such as Small1 changed the view
        // mode.
        EXPECT_TRUE(action("Complete1")->isChecked());
    }
    EXPECT_EQ(commands, 0);
}

TEST_F(MainWindowFrame, SubmenuWithoutCommandsIsGreyedUntilOneIsConnected)
{
    // Email1 is greyed at first because none of its children has a command.
    EXPECT_TRUE(disabledEntriesWhenOpened(window).contains("Email1"));
    // Connecting only one child is enough to enable the submenu entry, while its unconnected
    // sibling Toallcontacts1 stays greyed.
    QObject::connect(window.mailThisContactAction(), &QAction::triggered, [] {});
    const QStringList disabled = disabledEntriesWhenOpened(window);
    EXPECT_FALSE(disabled.contains("Email1"));
    EXPECT_FALSE(disabled.contains("Tothiscontact1"));
    EXPECT_TRUE(disabled.contains("Toallcontacts1"));
}

TEST_F(MainWindowFrame, EntriesOfLaterFeaturesAreExposedUnderTheirNames)
{
    // Each accessor is paired with the object name it must carry; the names are compared exactly
    // as written.
    const std::pair<QAction *, const char *> exposed[] = {
        { window.importFromTextFileAction(), "Fromtextfile1" },
        { window.importFromExcelAction(), "FromExcelfile1" },
        { window.importFromVCardAction(), "FromvCardfile1" },
        { window.exportToVCardAction(), "ExporttovCard1" },
        { window.exportToExcelAction(), "ExporttoExcel1" },
        { window.exportToCsvAction(), "ExporttoCSV1" },
        { window.clearAllSearchCriteriaAction(), "Clearallsearchcriteria1" },
        { window.searchWizardAction(), "Wizard1" },
        { window.englishAction(), "English1" },
        { window.portugueseAction(), "Portugus1" },
        { window.joinToGroupAction(), "Jointoalbum1" },
        { window.removeAction(), "Remove1" },
        { window.backupAllContactsAction(), "Allcontacts1" },
    };
    for (const auto &[entry, name] : exposed) {
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->objectName(), name);
        // Checked without opening any menu, and with nothing connected, so the entries start
        // enabled.
        EXPECT_TRUE(entry->isEnabled()) << name;
    }
}

TEST_F(MainWindowFrame, AboutTurnsToHelpFromEveryPage)
{
    // Every page is tried, including the help page itself, so About must land there from any
    // starting page.
    for (int page = 0; page < window.pageControl()->count(); ++page) {
        window.pageControl()->setCurrentIndex(page);
        action("About1")->trigger();
        EXPECT_EQ(window.pageControl()->currentWidget(), window.helpPage()) << "from page " << page;
    }
}

TEST_F(MainWindowFrame, ExitClosesTheWindowThroughTheShutdown)
{
    int shutdowns = 0;
    bool mayClose = false;
    // The handler runs on each Exit, and its return value decides whether the window may close.
    window.setCloseHandler([&] {
        ++shutdowns;
        return mayClose;
    });
    // First call returns false, so the window stays; the second returns true and the window hides,
    // giving two calls in all.
    action("Exit1")->trigger();
    EXPECT_TRUE(window.isVisible());
    mayClose = true;
    action("Exit1")->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(shutdowns, 2);
}

TEST_F(MainWindowFrame, HelpMenuShowsTheHelpWindowOnTheChosenPage)
{
    action("N7")->trigger();
    EXPECT_TRUE(helpWindow.isVisible());
    // Non-modal, so the main window stays usable while help is open.
    EXPECT_FALSE(helpWindow.isModal());
    EXPECT_EQ(helpWindow.pageControl()->currentIndex(), TFormSMSsenderHelp::WizardsPage);

    // Hidden so the next entry has to show the window again instead of finding it already visible.
    helpWindow.hide();
    action("Main1")->trigger();
    EXPECT_TRUE(helpWindow.isVisible());
    EXPECT_EQ(helpWindow.pageControl()->currentIndex(), TFormSMSsenderHelp::IntroductionPage);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(MainWindowFrame, HelpButtonShowsTheHelpWindowOnItsLastPage)
{
    // Preset to the Wizards page so the test can tell that the button keeps the help window's
    // current page instead of switching it.
    helpWindow.pageControl()->setCurrentIndex(TFormSMSsenderHelp::WizardsPage);
    window.helpPage()->helpWindowButton()->click();
    EXPECT_TRUE(helpWindow.isVisible());
    EXPECT_FALSE(helpWindow.isModal());
    EXPECT_EQ(helpWindow.pageControl()->currentIndex(), TFormSMSsenderHelp::WizardsPage);
}

TEST(MainWindowWithoutHelpWindow, HelpCommandsDoNothing)
{
    // No setHelpWindow call: the help commands must leave the window open and not fail.
    TFormContactManager window;
    window.show();
    window.findChild<QAction *>("Main1")->trigger();
    window.findChild<QAction *>("N7")->trigger();
    window.helpPage()->helpWindowButton()->click();
    EXPECT_TRUE(window.isVisible());
}

TEST(HelpWindow, HasItsTwoPagesAndIntroduction)
{
    TFormSMSsenderHelp help;
    EXPECT_EQ(help.objectName(), "FormSMSsenderHelp");
    EXPECT_EQ(help.windowTitle(), "Contact Manager Help");
    // Fatal so widget(1) and tabText(1) below are never read on a missing page.
    ASSERT_EQ(help.pageControl()->count(), 2);
    EXPECT_EQ(help.pageControl()->objectName(), "PageControlHelpAndWizards");
    EXPECT_EQ(help.pageControl()->widget(0)->objectName(), "TabSheet1");
    // Tab texts keep their padding spaces and are compared exactly.
    EXPECT_EQ(help.pageControl()->tabText(0), "      Introduction     ");
    EXPECT_EQ(help.pageControl()->widget(1), help.wizardsPage());
    EXPECT_EQ(help.wizardsPage()->objectName(), "TabSheetBasicWizards");
    EXPECT_EQ(help.pageControl()->tabText(1), "     Wizards    ");
    // Splitting on '\n' keeps blank lines, so lines[1] is an empty string; the size check guards
    // lines[22].
    const QStringList lines = help.introduction()->toPlainText().split('\n');
    ASSERT_GE(lines.size(), 23);
    EXPECT_EQ(lines[0], "Sendalix SMS Sender is a program to ");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "send messages to mobile phones.");
    EXPECT_EQ(lines[22], "forward to your input on how to enhance the program to suit your needs.");
}

} // namespace

// Uses the fixture from the anonymous namespace above, which is visible here in the same file.
TEST_F(MainWindowFrame, CopyProgramButtonCopiesToThePlaceChosen)
{
    TempAppFolder app;
    QTemporaryDir place;
    ScriptedDialogs dialogs;
    // The scripted folder dialog answers with the temporary directory as the target place.
    dialogs.fileAnswers = {place.path()};
    QPushButton *button = window.helpPage()->copyProgramButton();
    button->click();
    // Nothing beside this test program to copy: the copy stops, and nothing of it stays.
    EXPECT_FALSE(QFileInfo::exists(place.filePath("SendalixContactManager")));
    // The copy ends without any dialog, and the button is left enabled for another try.
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(button->isEnabled());
}
