#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QTimer;

// The synchronisation window: the optional SyncML server, the service's own server, the
// over-the-air settings and the report of the last synchronisation.
class TFormSyncML : public QDialog
{
    Q_OBJECT
public:
    explicit TFormSyncML(QWidget *parent = nullptr);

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
    QTimer *blinkTimer() const { return m_timer1; }

private:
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
    QTimer *m_timer1;
};
