#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

// The phone settings window: what a user types into a phone or PDA so that it synchronises
// with the service's SyncML server over the air. Every field is read-only.
class TFormSyncMLsettings : public QDialog {
    Q_OBJECT
public:
    explicit TFormSyncMLsettings(QWidget *parent = nullptr);

    // The service host the device settings name.
    void setServiceHost(const QString &host);
    // The account's name in place of the prompt that stands there until then.
    void showUserName(const QString &name);
    void CheckBox1Click(bool checked);
    void Label8Click();

    QLineEdit *hostEdit() const { return m_editSyncMLhostSettings; }
    QLineEdit *userNameEdit() const { return m_editUsernameSettings; }
    QCheckBox *secureCheckBox() const { return m_checkBox1; }
    QLabel *supportLabel() const { return m_label8; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showFixedTexts();

    QLineEdit *m_editSyncMLhostSettings;
    QLineEdit *m_editUsernameSettings;
    QLineEdit *m_editPasswordSettings;
    bool m_userNameShown = false;
    QCheckBox *m_checkBox1;
    QLabel *m_label8;
};
