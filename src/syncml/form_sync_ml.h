#pragma once

#include "change_store.h"
#include "sync_session.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QTimer;
class ContactStore;
class InputGate;
class SyncEngine;
class TFormSyncMLsettings;

// The synchronisation window: the optional SyncML server, the service's own server, the
// over-the-air settings and the report of the last synchronisation.
class TFormSyncML : public QDialog {
    Q_OBJECT
public:
    // What the window needs of the service: its sign-in and the account fields of the main window.
    struct ServiceAccess {
        std::function<bool()> ensureSignedIn;
        std::function<QString()> userName;
        std::function<QString()> password;
        QString baseUrl;
        QString webUrl;
        QString extraCaFile; // trusted besides the system's roots, for the service's certificate
    };

    explicit TFormSyncML(QWidget *parent = nullptr);
    ~TFormSyncML() override;

    // Connects the window to the contacts it synchronises, the service and the phone settings
    // window; showGroup sets the main list's group picker and "Show selected group".
    void attach(ContactStore &contacts, ServiceAccess service, TFormSyncMLsettings *phoneSettings,
        std::function<void(const QString &, bool)> showGroup);
    // The device number and local-id counter live here between the settings file's load and save.
    SyncSession &session() { return m_session; }
    bool syncRunning() const;
    // With a session running: ends it at once and closes window once the session has saved what
    // it learned and returned. Returns false, doing nothing, when no session runs.
    bool closeAfterSession(QWidget *window);
    QLineEdit *serviceUserEdit() const { return m_edit5; }
    QComboBox *serviceDatabaseBox() const { return m_comboBoxDabaseName; }

    // The server values the settings file remembers.
    QLineEdit *hostEdit() const { return m_editSyncMLhost; }
    QLineEdit *userEdit() const { return m_editSyncMLuser; }
    QLineEdit *passwordEdit() const { return m_editSyncMLpassword; }
    QLineEdit *databaseEdit() const { return m_editSyncMLdatabase; }

    QCheckBox *secureCheckBox() const { return m_checkBoxSecureOptionalServer; }
    QCheckBox *slowSyncCheckBox() const { return m_checkBoxSlowSync; }
    // Synchronize with the optional server, with the service's server, open the phone settings.
    QPushButton *optionalSyncButton() const { return m_bitBtn7; }
    QPushButton *serviceSyncButton() const { return m_bitBtn2; }
    QPushButton *phoneSettingsButton() const { return m_bitBtn1; }
    QPushButton *easyAccessButton() const { return m_bitBtn3; }
    QTextEdit *banner() const { return m_richEdit1; }
    QTextEdit *webAccessText() const { return m_richEdit2; }
    QPlainTextEdit *reportMemo() const { return m_memoSyncMLclient; }
    // Items sent and received by the synchronisation that runs or last ran.
    QLabel *progressLabel() const { return m_labelProgress; }
    QTimer *blinkTimer() const { return m_timer1; }

    void EditSyncMLhostChange();
    void CheckBoxSecureOptionalServerClick();
    void CheckBoxSlowSyncClick(bool checked);
    void BitBtn7Click();
    void BitBtn2Click();
    void BitBtn1Click();
    void Timer1Timer();
    // Closing the window ends a running session at once.
    void reject() override;

Q_SIGNALS:
    // A session has ended and returned to the event loop that started it.
    void sessionEnded();

protected:
    void changeEvent(QEvent *event) override;

private:
    void RunSyncSession(QPushButton *button);
    void showIdleBanner();
    void showWebAccessText();
    void showReport();
    void showProgress();
    void showServiceFields();
    QWidget *newOptionalServerColumn();
    QWidget *newServiceServerColumn();
    QWidget *newOverTheAirColumn();
    QWidget *newReportPanel();

    QLineEdit *m_editSyncMLhost;
    QLineEdit *m_editSyncMLuser;
    QLineEdit *m_editSyncMLpassword;
    QLineEdit *m_editSyncMLdatabase;
    QCheckBox *m_checkBoxSecureOptionalServer;
    QCheckBox *m_checkBoxSlowSync;
    QPushButton *m_bitBtn7;
    QPushButton *m_bitBtn2;
    QPushButton *m_bitBtn1;
    QPushButton *m_bitBtn3;
    QTextEdit *m_richEdit1;
    QTextEdit *m_richEdit2;
    QPlainTextEdit *m_memoSyncMLclient;
    QLabel *m_labelProgress;
    QTimer *m_timer1;
    QLineEdit *m_edit5 = nullptr;
    QLineEdit *m_edit6 = nullptr;
    QLineEdit *m_edit7 = nullptr;
    QComboBox *m_comboBoxDabaseName = nullptr;
    QList<QWidget *> m_hiddenServiceFields;
    // The memo's lines, composed again in the language in force after a switch.
    QList<SyncReportLine> m_reportLines { { QStringLiteral("Report"), {} } };
    std::pair<int, int> m_itemsSentAndReceived;

    bool m_adjustingSecure = false; // the host's change handler is setting the Secure box
    SyncSession m_session;
    ChangeStore m_changeStore;
    std::unique_ptr<SyncEngine> m_engine;
    std::unique_ptr<InputGate> m_inputGate; // during a session, input reaches this window alone
    ServiceAccess m_service;
    TFormSyncMLsettings *m_phoneSettings = nullptr;
    std::function<void(const QString &, bool)> m_showGroup;
};
