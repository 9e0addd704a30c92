/*
 * Drives the program from window creation to shutdown. run calls createWindows, then startUp,
 * which opens the contact tables, creates the remaining windows, loads the settings and waits for
 * the splash, checking m_terminating between steps. Only when startUp succeeds does run show the
 * main window and enter the event loop. requestTermination unwinds popups, dialogs, the splash
 * wait and the main window. shutdown runs at most once, whether reached from the close handler or
 * from run, and writes settings only after the splash was answered.
 */
#include "application_startup.h"

#include "app_folder.h"
#include "application_title.h"
#include "assistant_binding.h"
#include "chat_controller.h"
#include "contact_recipients.h"
#include "contact_store.h"
#include "developer_mode.h"
#include "dialogs.h"
#include "form_contact_manager.h"
#include "form_import_export_from_excel.h"
#include "form_kibbo.h"
#include "form_login_sendalix.h"
#include "form_new_user.h"
#include "form_photos_email.h"
#include "form_progression.h"
#include "form_sms_sender_help.h"
#include "form_sync_ml.h"
#include "form_sync_ml_settings.h"
#include "form_translate.h"
#include "help_key_filter.h"
#include "help_page.h"
#include "language_state.h"
#include "language_switch.h"
#include "list_page.h"
#include "password_protector.h"
#include "screen_resolution_warning.h"
#include "send_sms_page.h"
#include "service_session.h"
#include "service_settings.h"
#include "settings_binding.h"
#include "splash_screen_contacts.h"
#include "translator.h"
#include "undo_history.h"
#include "vcard_file_codec.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>

namespace {

bool autostartRequested()
{
    // Only the exact text "1" counts; any other value leaves the splash waiting for the user.
    return qEnvironmentVariable("SENDALIX_AUTOSTART") == QLatin1String("1");
}

}

ApplicationStartup::ApplicationStartup(QObject *parent)
    : QObject(parent)
    , m_folders(AppFolder::path())
{
}

ApplicationStartup::~ApplicationStartup()
{
    // Unregisters the progress window installed in createWindows before the members, including the
    // main window that parents it, are destroyed.
    ProgressDisplay::install(nullptr);
}

bool ApplicationStartup::loadingAtStartup() const
{
    return contactStore().loadingAtStartup();
}

ContactStore &ApplicationStartup::contactStore() const
{
    // Only valid once createWindows has made the main window; the store is reached through its
    // list page.
    return m_mainWindow->listPage()->store();
}

int ApplicationStartup::run()
{
    // The main window alone ends the program, whatever other windows are open.
    QApplication::setQuitOnLastWindowClosed(false);
    // Relative paths used later resolve against the program's folder whatever directory the
    // program was started from.
    QDir::setCurrent(AppFolder::path());
    m_folders.createDatabaseFolder();

    createWindows();
    // When start-up is stopped, the event loop is skipped and the program goes straight to
    // shutdown.
    if (startUp()) {
        m_mainWindow->restorePlacement();
        m_mainWindow->show();
        m_mainWindow->repaint();
        // The starting-up marker set in startUp is cleared only after the main window has shown.
        m_folders.clearStartingUp();
        // Once the window is up: a group send a crash cut short is offered to be finished.
        QTimer::singleShot(0, m_mainWindow->sendSmsPage(), &SendSmsPage::offerToFinishInterruptedGroupSend);
        // m_running tells requestTermination that closing the main window is what ends exec now.
        m_running = true;
        QApplication::exec();
        m_running = false;
    }
    // shutdown may already have run from the close handler; the m_shutDown guard makes this call
    // return at once.
    shutdown();
    return 0;
}

bool ApplicationStartup::startUp()
{
    m_splash->show();
    m_splash->repaint();
    // Splash progress rises 2, 8, 16, 20, 24, then at least 95, then 100 as the steps finish.
    m_splash->setProgress(2);

    // A termination request stops the start-up between any two steps; the copy and the table
    // opening let the message loop run, and a table may ask for attention with a box.
    m_folders.copyInitialDatabase();
    m_folders.markStartingUp();
    if (m_terminating)
        return false;
    contactStore().OpenContactTables();
    if (m_terminating)
        return false;

    SetApplicationTitle();
    m_splash->setProgress(8);
    m_translateWindow = new TFormTranslate(m_mainWindow.get());
    m_splash->setProgress(16);
    m_mailWindow = new TFormPhotosEmail(m_mainWindow.get());
    connectMailWindow();
    connectSyncWindows();
    m_splash->setProgress(20);
    m_newUserWindow = m_mainWindow->sendSmsPage()->newUserWindow();
    m_splash->setProgress(24);
    // Every window must already exist here so that a language change reaches all of them.
    m_languageSwitch->setWindows({ m_mainWindow.get(), m_translateWindow, m_newUserWindow, m_progressWindow,
        &m_assistant->window(), m_splash.get(), m_helpWindow, m_importWindow, m_mailWindow, m_syncWindow,
        m_phoneSettingsWindow });

    PrepareMainWindow();
    if (m_terminating)
        return false;
    // qMax keeps the bar from moving backwards if the preparing steps already pushed it past 95.
    m_splash->setProgress(qMax(m_splash->progress(), 95));
    // The flag set in createWindows is cleared just before the list is first built, so
    // loadingAtStartup reads false from then on.
    contactStore().setLoadingAtStartup(false);
    m_mainWindow->listPage()->RefreshList();
    m_splash->setProgress(100);
    m_splash->ShowStartChoices(false);

    m_helpKeyFilter = std::make_unique<HelpKeyFilter>([this] { m_mainWindow->BitBtn2Click(); });
    // Installed on the whole application only now that every window exists; shutdown removes it.
    qApp->installEventFilter(m_helpKeyFilter.get());

    // Closing the splash here makes waitForSplash return at once, because it only waits while the
    // splash is visible.
    if (autostartRequested())
        m_splash->close();
    // Blocks in a nested event loop until the splash is hidden or a termination request quits that
    // loop.
    waitForSplash();
    if (m_terminating)
        return false;
    // Until the user has answered the splash, a first run has not chosen its language yet.
    m_splashAnswered = true;
    warnSmallScreen();
    return !m_terminating;
}

void ApplicationStartup::createWindows()
{
    // The main window comes first: contactStore() and most windows below are reached through it or
    // parented to it.
    m_mainWindow = std::make_unique<TFormContactManager>();
    contactStore().setLoadingAtStartup(true);
    // Returning false keeps the main window open while closeAfterSession reports a running SyncML
    // session; otherwise the handler shuts down and quits.
    m_mainWindow->setCloseHandler([this] {
        // A SyncML session ends first: it still writes to the contact tables and its store.
        if (m_syncWindow && m_syncWindow->closeAfterSession(m_mainWindow.get()))
            return false;
        shutdown();
        QCoreApplication::quit();
        return true;
    });
    m_splash = std::make_unique<TsplashScreenContacts>(AppFolder::filePath(SettingsFile::fileName));
    m_splash->setDeveloperMode(developerMode());
    m_languageSwitch = new LanguageSwitch(this);
    m_languageSwitch->attachToMainWindow(m_mainWindow.get());
    m_splash->setPortugueseSwitch([this] { m_languageSwitch->SwitchToPortuguese(); });
    m_loginWindow = m_mainWindow->sendSmsPage()->loginWindow();
    m_progressWindow = new TformProgression(m_mainWindow.get());
    ProgressDisplay::install(m_progressWindow);
    m_helpWindow = new TFormSMSsenderHelp(m_mainWindow.get());
    m_mainWindow->setHelpWindow(m_helpWindow);
    m_importWindow = new TFormImportExportFromExcel(m_mainWindow.get());
    connectImportWindow();
    m_syncWindow = new TFormSyncML(m_mainWindow.get());
    m_phoneSettingsWindow = new TFormSyncMLsettings(m_mainWindow.get());
    m_assistant = std::make_unique<AssistantBinding>(*m_mainWindow, m_helpWindow);
    m_assistant->followLanguage(*m_languageSwitch);

    // The settings binding reads into and writes from the main window, the sync window and
    // m_syncIdentity.
    m_settings = std::make_unique<SettingsBinding>(
        SettingsFile(AppFolder::filePath(SettingsFile::fileName), PasswordProtector()),
        SettingsBinding::Targets { m_mainWindow.get(), m_syncWindow, &m_syncIdentity });
    // Before each save, the sync session's device number and local id counter are copied into
    // m_syncIdentity so the file gets the current values.
    m_mainWindow->setSettingsWriter([this](const QString &path) {
        m_syncIdentity.deviceNumber = m_syncWindow->session().deviceNumber;
        m_syncIdentity.localIdCounter = m_syncWindow->session().localIdCounter;
        return m_settings->SaveSettingsTo(path);
    });
}

void ApplicationStartup::connectMailWindow()
{
    m_mailWindow->setSession(&m_mainWindow->sendSmsPage()->session());
    // The mail window is the connection's context object, so the connection ends when that window
    // is destroyed.
    connect(m_mainWindow->mailThisContactAction(), &QAction::triggered, m_mailWindow,
        [this] { m_mailWindow->ShowForRecipients(CurrentContactRecipient(contactStore())); });
    connect(m_mainWindow->mailAllContactsAction(), &QAction::triggered, m_mailWindow,
        [this] { m_mailWindow->ShowForRecipients(ListedContactRecipients(contactStore())); });
    connect(m_mailWindow, &TFormPhotosEmail::actionDone, &m_assistant->engine(),
        &WizardEngine::setLastActionDone);
}

void ApplicationStartup::connectImportWindow()
{
    // The table is looked up by object name; findChild returns null when no table has that name.
    m_importWindow->setContactList(
        &contactStore(), m_mainWindow->listPage()->findChild<QTableView *>("DBGridListaFotos"));
    TFormImportExportFromExcel *window = m_importWindow;
    connect(m_mainWindow->importFromTextFileAction(), &QAction::triggered, window,
        &TFormImportExportFromExcel::BitBtnFromTextFileClick);
    connect(m_mainWindow->importFromExcelAction(), &QAction::triggered, window,
        &TFormImportExportFromExcel::BitBtnImportFromExcelClick);
    connect(m_mainWindow->exportToCsvAction(), &QAction::triggered, window,
        &TFormImportExportFromExcel::BitBtnExportToCVSClick);
    connect(m_mainWindow->exportToExcelAction(), &QAction::triggered, window,
        &TFormImportExportFromExcel::BitBtnExportToExcelClick);
    connect(m_mainWindow->importFromVCardAction(), &QAction::triggered, window,
        &TFormImportExportFromExcel::BitBtnFromVCardFileClick);
    connect(m_mainWindow->exportToVCardAction(), &QAction::triggered, window,
        &TFormImportExportFromExcel::BitBtnExportToVCardClick);
    window->setCardCodec(VcardFileCodec::read, VcardFileCodec::write);
    // The vCard menu entries are enabled only when the import window reports a codec.
    m_mainWindow->importFromVCardAction()->setEnabled(window->hasCardCodec());
    m_mainWindow->exportToVCardAction()->setEnabled(window->hasCardCodec());
}

void ApplicationStartup::connectSyncWindows()
{
    SendSmsPage *account = m_mainWindow->sendSmsPage();
    TFormSyncML::ServiceAccess service;
    // The lambdas read the edit boxes at call time, so the text typed at that moment is used. The
    // addresses are read once, here.
    service.ensureSignedIn = [account] { return account->EnsureSignedIn(); };
    service.userName = [account] { return account->userNameEdit()->text(); };
    service.password = [account] { return account->passwordEdit()->text(); };
    service.baseUrl = ServiceSettings::baseUrl();
    service.webUrl = ServiceSettings::webUrl();
    service.extraCaFile = ServiceSettings::extraCaFile();
    m_phoneSettingsWindow->setServiceHost(QUrl(service.baseUrl).authority());
    ListPage *list = m_mainWindow->listPage();
    m_syncWindow->attach(contactStore(), std::move(service), m_phoneSettingsWindow,
        [list](const QString &group, bool shown) { list->showGroup(group, shown); });
    // A session rewrites contacts by its own rules: what was removed before it cannot be put back.
    connect(m_syncWindow, &TFormSyncML::sessionEnded, &list->undoHistory(), &UndoHistory::clear);
    connect(m_mainWindow->helpPage()->syncMLButton(), &QPushButton::clicked, m_syncWindow, [this] {
        m_syncWindow->show();
        m_syncWindow->raise();
    });
}

void ApplicationStartup::PrepareMainWindow()
{
    // Both caches are built before the group picker is filled from the store.
    contactStore().BuildMembershipCache();
    contactStore().BuildContactCache();
    m_mainWindow->listPage()->FillGroupPicker();
    if (!developerMode())
        ResetPageControls();
    QString language;
    // The language name comes back through the pointer; it is used only when the settings were
    // actually read.
    const bool settingsRead = m_settings->LoadSettings(&language);
    if (m_terminating)
        return;
    // The sync identity just read from the settings is handed to the sync session.
    m_syncWindow->session().deviceNumber = m_syncIdentity.deviceNumber;
    m_syncWindow->session().localIdCounter = m_syncIdentity.localIdCounter;
    // Built before the language is applied, so that Portuguese reaches the tour titles too;
    // built on a first run as well, when there are no settings yet.
    m_assistant->BuildWizards();
    if (settingsRead && language == QLatin1String("Portuguese"))
        m_languageSwitch->SwitchToPortuguese();
}

void ApplicationStartup::ResetPageControls()
{
    const QList<QWidget *> windows = { m_mainWindow.get(), m_helpWindow };
    for (const QWidget *window : windows) {
        // Every tab widget in the main and help windows goes back to its first page.
        for (QTabWidget *pages : window->findChildren<QTabWidget *>())
            pages->setCurrentIndex(0);
    }
}

void ApplicationStartup::waitForSplash()
{
    // There is nothing to wait for once the splash is hidden or termination has started.
    if (m_terminating || !m_splash->isVisible())
        return;
    QEventLoop wait;
    // m_splashWait is a QPointer, so it becomes null when this local loop is destroyed, and
    // requestTermination then skips it.
    m_splashWait = &wait;
    connect(m_splash.get(), &TsplashScreenContacts::hidden, &wait, &QEventLoop::quit);
    wait.exec();
}

void ApplicationStartup::warnSmallScreen()
{
    const QString warning = ScreenResolutionWarning(QGuiApplication::primaryScreen());
    if (!warning.isEmpty())
        ShowMessage(warning);
}

void ApplicationStartup::showInFront()
{
    QWidget *window = m_splash.get();
    // The main window is preferred when visible; otherwise the splash is brought forward, and
    // nothing happens if neither is shown.
    if (m_mainWindow && m_mainWindow->isVisible())
        window = m_mainWindow.get();
    if (!window || !window->isVisible())
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

void ApplicationStartup::requestTermination()
{
    m_terminating = true;
    // The translation editor would otherwise open again for the next missing text.
    LanguageState::instance().setTranslationMode(false);
    // Loops because closing one popup can leave another one active.
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    Dialogs::instance().closeAll();
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible())
            dialog->reject();
    }
    if (m_splashWait)
        m_splashWait->quit();
    // The main window is closed only while exec runs; during start-up the m_terminating checks
    // stop the steps instead.
    if (m_running)
        m_mainWindow->close();
}

void ApplicationStartup::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    if (m_helpKeyFilter)
        qApp->removeEventFilter(m_helpKeyFilter.get());
    // The sync values are copied before saving so the file gets the session's latest counter.
    m_syncIdentity.deviceNumber = m_syncWindow->session().deviceNumber;
    m_syncIdentity.localIdCounter = m_syncWindow->session().localIdCounter;
    // Without an answered splash the file would hold only defaults: a first run would never ask for
    // its language again, and a later run would lose the values it has not read yet.
    if (m_splashAnswered && m_settings)
        saveSettings();
    // Placement is saved only while the window is visible.
    if (m_mainWindow->isVisible())
        m_mainWindow->savePlacement();
    // A request still waiting for the service (the window closed during it) ends now.
    m_mainWindow->sendSmsPage()->session().client().shutdown();
    // The service client and chat worker stop before the contact store is closed.
    m_mainWindow->chatController()->StopChatWorker();
    contactStore().Close();
    m_folders.clearStartingUp();
}

void ApplicationStartup::saveSettings()
{
    QString error;
    bool passwordKeptAsRead = false;
    QString text;
    // A failed save and a password kept unprotected each produce their own message; a clean save
    // shows nothing.
    if (!m_settings->SaveSettings(&error, &passwordKeptAsRead)) {
        text = Translate(QStringLiteral("The settings could not be saved to ")) + m_settings->file().path()
            + QStringLiteral(": ") + error;
    } else if (passwordKeptAsRead) {
        text
            = Translate(QStringLiteral(
                  "The SyncML password could not be protected, so the settings file keeps it as it was read. "
                  "No key could be made at "))
            + m_settings->file().protector().keyFilePath();
    }
    if (text.isEmpty())
        return;
    // Nobody may be there to answer a box when the system ends the program.
    if (m_terminating)
        qWarning("%s", qUtf8Printable(text));
    else
        ShowMessage(text, Dialogs::Kind::Warning);
}
