#pragma once

#include "group_send.h"

#include <QWidget>
#include <functional>

class ClickableLabel;
class CountryList;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class ServiceSession;
class TFormGroupSendReport;
class TFormLoginSendalix;
class TFormNewUser;

// The "Send SMS" page of the main window: the send form and the sign-in panel.
class SendSmsPage : public QWidget {
    Q_OBJECT
public:
    // Without a session the page keeps one of its own.
    explicit SendSmsPage(QWidget *parent = nullptr);
    explicit SendSmsPage(ServiceSession *session, QWidget *parent = nullptr);

    ServiceSession &session() const { return *m_session; }
    TFormLoginSendalix *loginWindow() const { return m_loginWindow; }
    TFormNewUser *newUserWindow() const { return m_newUserWindow; }

    // The fields the settings file remembers.
    QLineEdit *yourIdNumberEdit() const { return m_editYourIdNumber; }
    QLineEdit *countryPrefixEdit() const { return m_editCountryPrefix; }
    QLineEdit *userNameEdit() const { return m_editUserSendalix; }
    QLineEdit *passwordEdit() const { return m_editPasswordSendalix; }
    QComboBox *countryPicker() const { return m_comboBox1; }

    // The country picker's entries, sorted by name, each carrying its prefix.
    void setCountries(const CountryList &countries);
    // A contact double-clicked in the list: its country, prefix and number go into the form.
    void fillFromContact(const QString &countryName, const QString &prefix, const QString &number);
    // The contacts the list shows, for "Send the message to all the numbers on the list".
    void setListContactsProvider(std::function<QList<GroupSend::Contact>()> provider);
    TFormGroupSendReport *groupSendReport() const { return m_groupSendReport; }
    // Where each group send's report is appended.
    static QString groupSendLogPath();
    // Where a group send in progress keeps each recipient's outcome.
    static QString groupSendJournalPath();

public Q_SLOTS:
    void ButtonLoginToSendalixClick();
    void EnterSignedInState();
    bool EnsureSignedIn();
    void Button51Click();
    void ButtonNewUserClick();
    void BitBtnCheckChargeAccountClick();
    void Label33Click();
    void ImageSendalixLogoClick();
    void BitBtn11Click();
    void BitBtn12Click();
    void BitBtnShowCountriesClick();
    // "Backup to Sendalix" > "All contacts" of the list's context menu.
    void BackupAllContactsClick();
    // At start: a group send cut short by a crash is offered to be finished for its recipients
    // not yet sent; refused, its report is kept in the log.
    void offerToFinishInterruptedGroupSend();

Q_SIGNALS:
    // The small assistant buttons BitBtn3 and BitBtn6.
    void wizardRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void showSignedInTexts();
    void showMessageLength();
    void sendToList();
    void runGroupSend(GroupSend &group);
    void buildSendForm(QVBoxLayout *page);
    void buildLoginPanel(QVBoxLayout *page);
    void connectSession();
    void ComboBox1Change();
    void signOut();
    bool requireFilled(QWidget *box, const QString &text, const QString &message);
    void showReply(const QString &body);
    QString messageText() const;

    ServiceSession *m_session;
    QLineEdit *m_editYourIdNumber;
    QComboBox *m_comboBox1;
    QLineEdit *m_editCountryPrefix;
    QLineEdit *m_editDestinationNumber;
    QPlainTextEdit *m_memoMessageContent;
    QLabel *m_labelMessageLength;
    QCheckBox *m_checkBox1;
    QPushButton *m_bitBtn11;
    QPushButton *m_bitBtn12;
    QPushButton *m_bitBtnShowCountries;
    QPushButton *m_bitBtn3;

    QFrame *m_panelLogin;
    QFrame *m_panel16;
    QLineEdit *m_editUserSendalix;
    QLineEdit *m_editPasswordSendalix;
    QPushButton *m_buttonLoginToSendalix;
    QPushButton *m_buttonNewUser;
    QPushButton *m_button51;
    QPushButton *m_bitBtnCheckChargeAccount;
    QLabel *m_labelWelcome;
    ClickableLabel *m_label33;
    ClickableLabel *m_imageSendalixLogo;
    QPushButton *m_bitBtn6;

    TFormLoginSendalix *m_loginWindow;
    TFormNewUser *m_newUserWindow;
    TFormGroupSendReport *m_groupSendReport;
    std::function<QList<GroupSend::Contact>()> m_listContacts;
};
