/*
 * Builds the main window: a tab widget holding four pages, a main menu and a context menu, the
 * undo commands, and the connections between menu actions, page signals and the window's slots.
 * Actions are created from tables of object names and captions and found again by name through
 * entry(), so buildMenus must run before every step that looks an action up. The help window and
 * the assistant are handed over after construction and kept as QPointer. Each command that uses
 * them first checks that they are there. Closing goes through an optional handler that can keep
 * the window open.
 */
#include "form_contact_manager.h"

#include "app_folder.h"
#include "app_settings.h"
#include "chat_controller.h"
#include "chat_page.h"
#include "form_kibbo.h"
#include "form_sms_sender_help.h"
#include "dialogs.h"
#include "help_page.h"
#include "contact_store.h"
#include "design_size_panel.h"
#include "list_page.h"
#include "menu_builder.h"
#include "portable_copy.h"
#include "send_sms_page.h"
#include "translator.h"
#include "undo_history.h"
#include "undo_notice.h"
#include "visible_contacts.h"
#include "wizard_tours.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include "settings_file.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace {

// The design size of the area below the menu bar. The constructor adds the menu and status bar
// heights; for example, bars of 20 and 22 give a minimum of 547 × 722.
const QSize clientArea(547, 680);
// Where the window's size, place and maximised state are kept between runs.
const char *const geometryKey = "MainWindowGeometry";
// Used for the window and, through auto-fill, for each tab page.
const QColor background(221, 221, 221);

// Each entry's first string is the action's object name, which entry() searches for. Renaming one
// breaks the lookups in this file and the action accessors in the header.
std::vector<MenuEntry> mainMenu()
{
    return {
        { "File1", "File",
          { { "Import1", "Import",
              { { "FromExcelfile1", "From Excel file" },
                { "Fromtextfile1", "From text file" },
                { "FromvCardfile1", "From vCard file" },
                { "N1", "-" },
                { "Fromreceivedemails1", "From received e-mails" } } },
            { "ExporttoExcel1", "Export to Excel" },
            { "ExporttoCSV1", "Export to CSV" },
            { "ExporttovCard1", "Export to vCard" },
            { "Backup1", "Backup" },
            { "N2", "-" },
            { "Exit1", "Exit" } } },
        { "Edit1", "Edit", { { "Undo1", "Undo" }, { "Redo1", "Redo" } } },
        { "View1", "View",
          { { "Complete1", "Complete" },
            { "Rename1", "Rename" },
            { "Small1", "Small" },
            { "Thumbnail1", "Thumbnail" },
            { "Micro1", "Micro !" },
            { "List1", "List" },
            { "N3", "-" },
            { "Maximize1", "Maximize" } } },
        { "Search1", "Search",
          { { "Clearallsearchcriteria1", "Clear all search criteria" },
            { "N4", "-" },
            { "Folders1", "Folders" },
            { "Links1", "Links" },
            { "SizesTypes1", "Sizes, Types" },
            { "Date1", "Date" },
            { "N5", "-" },
            { "Wizard1", "Wizard" } } },
        { "Preferences1", "Preferences",
          { { "Language1", "Language", { { "English1", "English" }, { "Portugus1", "Português" } } },
            { "Colors1", "Colors" } } },
        { "Help1", "Help",
          { { "Main1", "Main" }, { "N7", "Wizards" }, { "N6", "-" }, { "About1", "About" } } },
    };
}

// backupAllContactsAction() finds "Allcontacts1" through entry() on the window, so this menu's
// actions are looked up in the same way as the main menu's.
std::vector<MenuEntry> contactListMenu()
{
    return {
        { "Open1", "Open" },
        { "SlideShow1", "Slide Show" },
        { "Showontheleft1", "Show on the left" },
        { "Takepicture1", "Take picture" },
        { "N8", "-" },
        { "Email1", "E-mail", { { "Tothiscontact1", "To this contact" }, { "Toallcontacts1", "To all contacts" } } },
        { "ImportcontactinformationfromSendalix1", "Import contact information from Sendalix" },
        { "ExportcontactinformationtoSendalixgroup1", "Export contact information to Sendalix group" },
        { "BackuptoSendalix1", "Backup to Sendalix",
          { { "Thiscontact1", "This contact" }, { "Allcontacts1", "All contacts" } } },
        { "N9", "-" },
        { "Jointoalbum1", "Join to group" },
        { "Print1", "Print" },
        { "N10", "-" },
        { "Remove1", "Remove" },
    };
}

} // namespace

// The pages are created without a parent; addTab gives them the tab widget as parent.
TFormContactManager::TFormContactManager(QWidget *parent)
    : QMainWindow(parent)
    , m_pageControl(new QTabWidget(this))
    , m_sendSmsPage(new SendSmsPage)
    , m_listPage(new ListPage)
    , m_chatPage(new ChatPage)
    , m_helpPage(new HelpPage)
    , m_popupMenuPhoto(new QMenu(this))
{
    setObjectName("FormContactManager");
    setWindowTitle("Sendalix SMS sender");
    setToolTip("Manage your contacts everywhere");
    QPalette grey = palette();
    grey.setColor(QPalette::Window, background);
    setPalette(grey);
    setAutoFillBackground(true);

    m_pageControl->setObjectName("PageControl1");
    // Every tab is 130 pixels wide, whatever the length of its caption.
    m_pageControl->tabBar()->setStyleSheet("QTabBar::tab { width: 130px; }");
    m_sendSmsPage->setObjectName("TabSheetSendSMS");
    m_listPage->setObjectName("TabSheet2");
    m_chatPage->setObjectName("TabSheet1");
    m_helpPage->setObjectName("TabSheetHelp");
    m_pageControl->addTab(m_sendSmsPage, "Send SMS");
    m_pageControl->addTab(m_listPage, "List");
    m_pageControl->addTab(m_chatPage, "Chat");
    m_pageControl->addTab(m_helpPage, "Help");
    // Without auto-fill a page would not paint the grey window colour set above.
    for (int page = 0; page < m_pageControl->count(); ++page)
        m_pageControl->widget(page)->setAutoFillBackground(true);
    setCentralWidget(m_pageControl);
    // The list grows with the window; the other pages keep their design layout, the conversation
    // alone taking the height the window gains.
    new DesignSizePanel(m_sendSmsPage, this);
    new DesignSizePanel(m_chatPage, this, Qt::Vertical);
    new DesignSizePanel(m_helpPage, this);

    // The order matters. Actions must exist before buildUndo and the connect steps look them up.
    // The country list must be loaded before the send page copies it. The chat controller takes
    // the send page's session and is parented to the chat page, which deletes it.
    buildMenus();
    buildUndo();
    connectFrameCommands();
    m_listPage->LoadCountryList();
    m_sendSmsPage->setCountries(m_listPage->countryList());
    m_chatController = new ChatController(m_sendSmsPage->session(), *m_chatPage, m_chatPage);
    connectPages();

    // The design size is the smallest: below it the panels would no longer hold their controls.
    setMinimumSize(clientArea.width(),
        clientArea.height() + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    // The window opens at design size, centred on its screen. restorePlacement can later replace
    // this with the saved placement.
    resize(minimumSize());
    if (QScreen *shown = screen())
        move(shown->availableGeometry().center() - rect().center());
}

void TFormContactManager::restorePlacement()
{
    // The settings hold text, so the geometry is stored as base64. If nothing is saved or the data
    // is unusable, restoreGeometry leaves the centred design placement as it is.
    restoreGeometry(QByteArray::fromBase64(AppSettings::text(QString::fromLatin1(geometryKey)).toLatin1()));
}

void TFormContactManager::savePlacement() const
{
    AppSettings::setText(QString::fromLatin1(geometryKey), QString::fromLatin1(saveGeometry().toBase64()));
}

void TFormContactManager::Maximize1Click()
{
    // Toggles between the maximised and normal states.
    isMaximized() ? showNormal() : showMaximized();
}

void TFormContactManager::setHelpWindow(TFormSMSsenderHelp *helpWindow)
{
    m_helpWindow = helpWindow;
}

void TFormContactManager::setAssistant(TFormKibbo *kibbo, const WizardTours *tours)
{
    m_kibbo = kibbo;
    m_tours = tours;
}

QAction *TFormContactManager::entry(const char *name) const
{
    // findChild searches all descendants, including the context menu; it returns null when no
    // action has that name.
    return findChild<QAction *>(name);
}

void TFormContactManager::buildMenus()
{
    menuBar()->setObjectName("MainMenu1");
    AddMenuEntries(menuBar(), mainMenu());
    // The view mode has no command: the mark stays where the design puts it, greyed.
    QAction *complete = entry("Complete1");
    complete->setCheckable(true);
    complete->setChecked(true);
    complete->setEnabled(false);

    m_popupMenuPhoto->setObjectName("PopupMenuPhoto");
    AddMenuEntries(m_popupMenuPhoto, contactListMenu());
}

void TFormContactManager::buildUndo()
{
    // The history belongs to the list page, a descendant of this window. The lambda below keeps a
    // reference to it, which stays valid as long as the window lives.
    UndoHistory &history = m_listPage->undoHistory();
    QAction *undo = entry("Undo1");
    QAction *redo = entry("Redo1");
    undo->setShortcut(QKeySequence::Undo);
    // Redo answers to two key combinations.
    redo->setShortcuts({ QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y) });
    connect(undo, &QAction::triggered, this, &TFormContactManager::Undo1Click);
    connect(redo, &QAction::triggered, this, &TFormContactManager::Redo1Click);
    const auto follow = [undo, redo, &history] {
        undo->setEnabled(history.canUndo());
        redo->setEnabled(history.canRedo());
    };
    // follow is called once straight away, so the actions start out matching the history and not
    // only after its first change.
    connect(&history, &UndoHistory::changed, this, follow);
    follow();

    statusBar()->setObjectName("StatusBarUndo");
    statusBar()->setSizeGripEnabled(true);
    // The notice takes the status bar's stretch; its undo request runs the same path as the menu
    // entry.
    auto *notice = new UndoNotice(history, statusBar());
    statusBar()->addWidget(notice, 1);
    connect(notice, &UndoNotice::undoRequested, this, &TFormContactManager::Undo1Click);
}

void TFormContactManager::Undo1Click()
{
    replayStep(&UndoHistory::undo);
}

void TFormContactManager::Redo1Click()
{
    replayStep(&UndoHistory::redo);
}

// The member pointer picks undo or redo. With nothing to replay, nothing happens and no message is
// shown. A warning appears only when a step was possible but the replay returned false.
void TFormContactManager::replayStep(bool (UndoHistory::*replay)())
{
    UndoHistory &history = m_listPage->undoHistory();
    // Comparing the member pointer chooses the matching can-check for the chosen step.
    const bool possible = replay == &UndoHistory::undo ? history.canUndo() : history.canRedo();
    if (possible && !(history.*replay)())
        ShowMessage(Translate("The contacts have changed since, so this can no longer be undone or redone."),
            Dialogs::Kind::Warning);
}

void TFormContactManager::connectFrameCommands()
{
    connect(entry("Exit1"), &QAction::triggered, this, &TFormContactManager::Exit1Click);
    connect(entry("About1"), &QAction::triggered, this, &TFormContactManager::About1Click);
    connect(entry("Main1"), &QAction::triggered, this, &TFormContactManager::Main1Click);
    connect(entry("N7"), &QAction::triggered, this, &TFormContactManager::N7Click);
    connect(entry("Maximize1"), &QAction::triggered, this, &TFormContactManager::Maximize1Click);
    connect(m_helpPage->helpWindowButton(), &QPushButton::clicked, this, &TFormContactManager::BitBtn2Click);
    connect(searchWizardAction(), &QAction::triggered, this, &TFormContactManager::Wizard1Click);
    connect(m_helpPage->kibboButton(), &QToolButton::clicked, this, &TFormContactManager::SpeedButtonKibboClick);
    // Only a choice the user makes starts a tour, not the selection the tours' building makes.
    connect(m_helpPage->kibboCombo(), &QComboBox::activated, this, &TFormContactManager::ComboBoxKibboChange);
    connect(m_helpPage->copyProgramButton(), &QPushButton::clicked, this,
        &TFormContactManager::BitBtnCopyExeFilesToDirectoryClick);
}

void TFormContactManager::connectPages()
{
    // The list page's caption becomes the window title.
    connect(m_listPage, &ListPage::captionChanged, this, &QWidget::setWindowTitle);
    // A contact's details fill the send form, and that tab is brought to the front.
    connect(m_listPage, &ListPage::sendFormRequested, this,
            [this](const QString &countryName, const QString &prefix, const QString &number) {
                m_sendSmsPage->fillFromContact(countryName, prefix, number);
                m_pageControl->setCurrentWidget(m_sendSmsPage);
            });
    connect(clearAllSearchCriteriaAction(), &QAction::triggered, m_listPage,
            &ListPage::Clearallsearchcriteria1Click);
    connect(joinToGroupAction(), &QAction::triggered, m_listPage, &ListPage::Jointoalbum1Click);
    connect(removeAction(), &QAction::triggered, m_listPage, &ListPage::Remove1Click);
    connect(backupAllContactsAction(), &QAction::triggered, m_sendSmsPage, &SendSmsPage::BackupAllContactsClick);
    // The send page calls this provider whenever it needs the list, so the contacts reflect the
    // list's current view at that moment: name, country prefix and mobile number of each visible
    // contact.
    m_sendSmsPage->setListContactsProvider([this] {
        QList<GroupSend::Contact> contacts;
        for (const ContactStore::ContactFields &c : VisibleContacts(m_listPage->store()))
            contacts.append({c.Name, c.countryPrefix, c.PhoneMobile});
        return contacts;
    });
    connect(m_listPage, &ListPage::wizardRequested, this, &TFormContactManager::BitBtn5Click);
    connect(m_sendSmsPage, &SendSmsPage::wizardRequested, this, &TFormContactManager::BitBtn6Click);

    // The grid is found by object name. With a custom context menu policy it emits viewport
    // coordinates, which mapToGlobal turns into the screen position the popup needs.
    auto *grid = m_listPage->findChild<QTableView *>(QStringLiteral("DBGridListaFotos"));
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint &at) { m_popupMenuPhoto->popup(grid->viewport()->mapToGlobal(at)); });
}

void TFormContactManager::Exit1Click()
{
    close();
}

void TFormContactManager::About1Click()
{
    m_pageControl->setCurrentWidget(m_helpPage);
}

void TFormContactManager::BitBtn2Click()
{
    // The QPointer becomes null if the help window was never set or has been destroyed.
    if (!m_helpWindow)
        return;
    m_helpWindow->show();
    m_helpWindow->raise();
    m_helpWindow->activateWindow();
}

void TFormContactManager::Main1Click()
{
    if (m_helpWindow)
        m_helpWindow->showPage(TFormSMSsenderHelp::IntroductionPage);
}

void TFormContactManager::N7Click()
{
    if (m_helpWindow)
        m_helpWindow->showPage(TFormSMSsenderHelp::WizardsPage);
}

void TFormContactManager::startTour(int wizard)
{
    // The given number goes to the assistant as the tour to start; without an assistant the call
    // does nothing.
    if (m_kibbo)
        m_kibbo->StartWizard(wizard, 0);
}

void TFormContactManager::SpeedButtonKibboClick()
{
    // The combo's current index is used directly as the tour number.
    startTour(m_helpPage->kibboCombo()->currentIndex());
}

void TFormContactManager::ComboBoxKibboChange(int index)
{
    startTour(index);
}

void TFormContactManager::Wizard1Click()
{
    // m_tours arrives together with m_kibbo through setAssistant, and the check on m_kibbo guards
    // its use.
    if (m_kibbo)
        startTour(m_tours->wizardSearch());
}

void TFormContactManager::BitBtn5Click()
{
    if (m_kibbo)
        startTour(m_tours->wizardGroups());
}

void TFormContactManager::BitBtn6Click()
{
    if (m_kibbo)
        startTour(m_tours->wizardIntroduction());
}

void TFormContactManager::BitBtnCopyExeFilesToDirectoryClick()
{
    // The copy lets the message loop run; a second click meanwhile must not start another.
    QPushButton *button = m_helpPage->copyProgramButton();
    button->setEnabled(false);
    // The copy receives the program's folder, the executable's file name, the contact store,
    // PasswordStaysBehind and the settings writer.
    PortableCopy({ AppFolder::path(), QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                     &m_listPage->store(), PasswordStaysBehind, m_settingsWriter })
        .run();
    button->setEnabled(true);
}

void TFormContactManager::closeEvent(QCloseEvent *event)
{
    // With no handler the window always closes. With a handler, a false answer ignores the event
    // and the window stays.
    if (m_closeHandler && !m_closeHandler())
        event->ignore();
    else
        event->accept();
}
