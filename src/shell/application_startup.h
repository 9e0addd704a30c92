#pragma once

#include "startup_folders.h"
#include "sync_identity.h"

#include <QObject>
#include <QPointer>
#include <memory>

class AssistantBinding;
class HelpKeyFilter;
class LanguageSwitch;
class QEventLoop;
class SettingsBinding;
class ContactStore;
class TFormContactManager;
class TFormImportExportFromExcel;
class TFormLoginSendalix;
class TFormNewUser;
class TFormPhotosEmail;
class TFormSMSsenderHelp;
class TFormSyncML;
class TFormSyncMLsettings;
class TFormTranslate;
class TformProgression;
class TsplashScreenContacts;

// The program's start-up and shutdown: creates the windows in their order, prepares the folders
// beside the executable, reads the settings, shows the splash until the user dismisses it, runs
// the main window and, when it closes or the process is told to end, writes everything back.
//
// For driving the real program without a person (tests, scripted runs), the environment variable
// SENDALIX_AUTOSTART=1 dismisses the splash as soon as it offers its buttons, as a click on its
// welcome button would.
class ApplicationStartup : public QObject {
    Q_OBJECT
public:
    explicit ApplicationStartup(QObject *parent = nullptr);
    ~ApplicationStartup() override;

    // Runs start-up, the main window and shutdown; the process's exit code.
    int run();

    // SIGTERM or SIGINT: ends the program as closing the main window does, at any moment; during
    // start-up it stops where it is.
    void requestTermination();
    // A second start of this executable asked for this one.
    void showInFront();

    TFormContactManager *mainWindow() const { return m_mainWindow.get(); }
    TFormSMSsenderHelp *helpWindow() const { return m_helpWindow; }
    AssistantBinding *assistant() const { return m_assistant.get(); }
    TsplashScreenContacts *splash() const { return m_splash.get(); }
    LanguageSwitch *languageSwitch() const { return m_languageSwitch; }
    SyncIdentity &syncIdentity() { return m_syncIdentity; }
    // True until the contact list is first built.
    bool loadingAtStartup() const;

private:
    void createWindows();
    // The list's "E-mail" entries open the image mail window for those contacts.
    void connectMailWindow();
    // Steps up to the small-screen warning; false when a termination request stopped them.
    bool startUp();
    void connectImportWindow();
    void connectSyncWindows();
    void PrepareMainWindow();
    void ResetPageControls();
    ContactStore &contactStore() const;
    void waitForSplash();
    void warnSmallScreen();
    void shutdown();
    void saveSettings();

    StartupFolders m_folders;
    std::unique_ptr<TFormContactManager> m_mainWindow;
    std::unique_ptr<TsplashScreenContacts> m_splash;
    std::unique_ptr<AssistantBinding> m_assistant;
    TFormLoginSendalix *m_loginWindow = nullptr;
    TformProgression *m_progressWindow = nullptr;
    TFormSMSsenderHelp *m_helpWindow = nullptr;
    TFormImportExportFromExcel *m_importWindow = nullptr;
    TFormSyncML *m_syncWindow = nullptr;
    TFormSyncMLsettings *m_phoneSettingsWindow = nullptr;
    TFormTranslate *m_translateWindow = nullptr;
    TFormPhotosEmail *m_mailWindow = nullptr;
    TFormNewUser *m_newUserWindow = nullptr;
    LanguageSwitch *m_languageSwitch = nullptr;
    std::unique_ptr<SettingsBinding> m_settings;
    std::unique_ptr<HelpKeyFilter> m_helpKeyFilter;
    QPointer<QEventLoop> m_splashWait;

    SyncIdentity m_syncIdentity;
    bool m_running = false;
    bool m_terminating = false;
    bool m_splashAnswered = false;
    bool m_shutDown = false;
};
