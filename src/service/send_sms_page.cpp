/*
 * A Qt page for sending SMS through the service: a form for one number or a whole contact list,
 * and a panel to sign in, sign out, create a user or have a password mailed. Each button sends one
 * named request through the session's client, with fields taken from the boxes, and shows the
 * parsed reply. A list send builds a GroupSend, asks costs when signed in, confirms, runs it with
 * a journal, appends its report to the log and removes the journal.
 * offerToFinishInterruptedGroupSend picks up a journal left by an interrupted run and either
 * finishes it or closes it into the log.
 */
#include "send_sms_page.h"

#include "app_folder.h"
#include "clickable_label.h"
#include "contact_store.h"
#include "country_list.h"
#include "desktop.h"
#include "dialogs.h"
#include "form_group_send_report.h"
#include "form_login_sendalix.h"
#include "form_new_user.h"
#include "progress_display.h"
#include "sendable_text.h"
#include "service_reply.h"
#include "service_session.h"
#include "service_settings.h"
#include "sms_length.h"
#include "translator.h"
#include "widget_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Untranslated captions, kept as keys so Translate is applied each time the button text is
// composed.
const QString loginCaption = QStringLiteral("Login to Sendalix");
const QString logoutCaption = QStringLiteral("Logout from Sendalix");
// Also the combo's placeholder, set as its edit text and kept in a property.
const QString countryDesignText = QStringLiteral("Country");

QPushButton *button(const QString &objectName, const QString &caption)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(objectName);
    return b;
}

QLineEdit *lineEdit(const QString &objectName)
{
    auto *e = new QLineEdit;
    e->setObjectName(objectName);
    return e;
}

// The buddy lets the label's shortcut move focus to its box.
QLabel *label(const QString &caption, QWidget *buddy = nullptr)
{
    auto *l = new QLabel(caption);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// Carries the client's current language onto each site URL opened from this page.
QString languageSuffix(const ServiceSession &session)
{
    return QStringLiteral("h4=@") + session.client().currentLanguage();
}

}

// Without a session the page makes its own, owned by the page as its Qt parent.
SendSmsPage::SendSmsPage(QWidget *parent)
    : SendSmsPage(nullptr, parent)
{
}

SendSmsPage::SendSmsPage(ServiceSession *session, QWidget *parent)
    : QWidget(parent)
    , m_session(session ? session : new ServiceSession(this))
{
    setObjectName(QStringLiteral("TabSheetSendSMS"));
    auto *page = new QVBoxLayout(this);
    buildSendForm(page);
    buildLoginPanel(page);
    page->addStretch(1);

    m_loginWindow = new TFormLoginSendalix(this);
    m_loginWindow->bindTo(this);
    m_newUserWindow = new TFormNewUser(this);
    m_newUserWindow->setSession(m_session);
    m_groupSendReport = new TFormGroupSendReport(this);
    // connectSession connects to the user and password boxes, so it must come after
    // buildLoginPanel has made them.
    connectSession();
    // setCountries fills the combo built in buildSendForm.
    setCountries(CountryList::load());
}

void SendSmsPage::buildSendForm(QVBoxLayout *page)
{
    m_editYourIdNumber = lineEdit(QStringLiteral("EditYourIdNumber"));
    m_comboBox1 = new QComboBox;
    m_comboBox1->setObjectName(QStringLiteral("ComboBox1"));
    m_comboBox1->setEditable(true);
    // NoInsert: a typed name can pick a country but never adds one to the list.
    m_comboBox1->setInsertPolicy(QComboBox::NoInsert);
    m_comboBox1->setMaxVisibleItems(15);
    // Country names follow the interface language and stay sorted in either.
    m_comboBox1->setProperty("Tag", 1);
    m_comboBox1->setProperty("Sorted", true);
    m_comboBox1->setProperty("DesignText", countryDesignText);
    // The placeholder shows until a country is chosen or typed.
    m_comboBox1->setEditText(countryDesignText);
    m_comboBox1->setMinimumWidth(170);
    m_editCountryPrefix = lineEdit(QStringLiteral("EditCountryPrefix"));
    m_editCountryPrefix->setMaximumWidth(70);
    m_editDestinationNumber = lineEdit(QStringLiteral("EditDestinationNumber"));
    m_memoMessageContent = new QPlainTextEdit;
    m_memoMessageContent->setObjectName(QStringLiteral("MemoMessageContent"));
    m_memoMessageContent->setMinimumHeight(110);
    m_labelMessageLength = new QLabel;
    m_labelMessageLength->setObjectName(QStringLiteral("LabelMessageLength"));
    m_checkBox1 = new QCheckBox(QStringLiteral("Send the message to all the  numbers on the list"));
    m_checkBox1->setObjectName(QStringLiteral("CheckBox1"));
    m_bitBtn11 = button(QStringLiteral("BitBtn11"), QStringLiteral("Send Message"));
    m_bitBtn12 = button(QStringLiteral("BitBtn12"), QStringLiteral("Show Cost"));
    m_bitBtnShowCountries = button(QStringLiteral("BitBtnShowCountries"), QStringLiteral("Country costs"));
    m_bitBtn3 = NewAssistantButton(QStringLiteral("BitBtn3"));

    auto *form = new QGridLayout;
    // Labels sit above their boxes; the message, its length label and the list box span all three
    // columns.
    form->addWidget(label(QStringLiteral("Your number (optional)"), m_editYourIdNumber), 0, 0, 1, 3);
    form->addWidget(m_editYourIdNumber, 1, 0, 1, 2);
    form->addWidget(m_bitBtn3, 1, 2, Qt::AlignRight);
    form->addWidget(label(QStringLiteral("Country")), 2, 0);
    form->addWidget(label(QStringLiteral("Prefix"), m_editCountryPrefix), 2, 1);
    form->addWidget(label(QStringLiteral("number"), m_editDestinationNumber), 2, 2);
    form->addWidget(m_comboBox1, 3, 0);
    form->addWidget(m_editCountryPrefix, 3, 1);
    form->addWidget(m_editDestinationNumber, 3, 2);
    form->addWidget(label(QStringLiteral("Message Text"), m_memoMessageContent), 4, 0, 1, 3);
    form->addWidget(m_memoMessageContent, 5, 0, 1, 3);
    form->addWidget(m_labelMessageLength, 6, 0, 1, 3);
    form->addWidget(m_checkBox1, 7, 0, 1, 3);
    form->setColumnStretch(2, 1);
    page->addLayout(form);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_bitBtn11);
    buttons->addWidget(m_bitBtn12);
    buttons->addWidget(m_bitBtnShowCountries);
    buttons->addStretch(1);
    page->addLayout(buttons);

    connect(m_bitBtn11, &QPushButton::clicked, this, &SendSmsPage::BitBtn11Click);
    connect(m_bitBtn12, &QPushButton::clicked, this, &SendSmsPage::BitBtn12Click);
    connect(m_bitBtnShowCountries, &QPushButton::clicked, this, &SendSmsPage::BitBtnShowCountriesClick);
    // Both assistant buttons just forward to wizardRequested.
    connect(m_bitBtn3, &QPushButton::clicked, this, &SendSmsPage::wizardRequested);
    connect(m_comboBox1, &QComboBox::currentTextChanged, this, &SendSmsPage::ComboBox1Change);
    connect(m_memoMessageContent, &QPlainTextEdit::textChanged, this, &SendSmsPage::showMessageLength);
    // Fills the length label once before anything is typed.
    showMessageLength();
}

// Counted as sent: line breaks travel as CR LF.
void SendSmsPage::showMessageLength()
{
    // Characters and SMS come from the text after messageText's conversion; the note on 70 per SMS
    // shows only when the text needs UCS-2.
    const SmsLength length = SmsLength::of(messageText());
    QString text = Translate(QStringLiteral("Characters:")) + u' ' + QString::number(length.units)
        + QStringLiteral("   ") + Translate(QStringLiteral("SMS:")) + u' ' + QString::number(length.parts);
    if (length.encoding == SmsLength::Encoding::Ucs2)
        text += QStringLiteral("   ") + Translate(QStringLiteral("(special characters: 70 per SMS)"));
    m_labelMessageLength->setText(text);
}

void SendSmsPage::buildLoginPanel(QVBoxLayout *page)
{
    m_panelLogin = new QFrame;
    m_panelLogin->setObjectName(QStringLiteral("PanelLogin"));
    m_panelLogin->setFrameShape(QFrame::StyledPanel);
    m_panel16 = new QFrame;
    m_panel16->setObjectName(QStringLiteral("Panel16"));
    m_editUserSendalix = lineEdit(QStringLiteral("EditUserSendalix"));
    m_editPasswordSendalix = lineEdit(QStringLiteral("EditPasswordSendalix"));
    m_editPasswordSendalix->setEchoMode(QLineEdit::Password);
    m_buttonLoginToSendalix = button(QStringLiteral("ButtonLoginToSendalix"), loginCaption);
    m_buttonNewUser = button(QStringLiteral("ButtonNewUser"), QStringLiteral("New User"));
    m_button51 = button(QStringLiteral("Button51"), QStringLiteral("Forgot Password"));
    m_bitBtnCheckChargeAccount
        = button(QStringLiteral("BitBtnCheckChargeAccount"), QStringLiteral("Check/charge account"));
    m_labelWelcome = new QLabel;
    m_labelWelcome->setObjectName(QStringLiteral("LabelWelcome"));
    m_label33
        = new ClickableLabel(QStringLiteral("<u>For more operations, use the Sendalix web interface</u>"));
    m_label33->setObjectName(QStringLiteral("Label33"));
    m_label33->setWordWrap(true);
    m_imageSendalixLogo
        = new ClickableLabel(QStringLiteral("<b><font color=\"#e07000\" size=\"5\">Sendalix</font></b>"));
    m_imageSendalixLogo->setObjectName(QStringLiteral("ImageSendalixLogo"));
    m_bitBtn6 = NewAssistantButton(QStringLiteral("BitBtn6"));
    auto *secure = new QLabel(QStringLiteral("Secure connection"));
    secure->setObjectName(QStringLiteral("LabelSecureConnection"));

    // User and password boxes share their own frame, so one hide or show covers both.
    auto *boxes = new QGridLayout(m_panel16);
    boxes->setContentsMargins(0, 0, 0, 0);
    boxes->addWidget(label(QStringLiteral("User Name"), m_editUserSendalix), 0, 0);
    boxes->addWidget(m_editUserSendalix, 0, 1);
    boxes->addWidget(label(QStringLiteral("Password"), m_editPasswordSendalix), 1, 0);
    boxes->addWidget(m_editPasswordSendalix, 1, 1);

    auto *panel = new QGridLayout(m_panelLogin);
    panel->addWidget(m_imageSendalixLogo, 0, 0);
    panel->addWidget(secure, 0, 1);
    panel->addWidget(m_bitBtn6, 0, 2, Qt::AlignRight);
    panel->addWidget(m_panel16, 1, 0, 1, 3);
    panel->addWidget(m_labelWelcome, 2, 0, 1, 3);
    panel->addWidget(m_label33, 3, 0, 1, 3);
    panel->addWidget(m_buttonLoginToSendalix, 4, 0);
    // The account button takes the place of "New User" while signed in.
    panel->addWidget(m_buttonNewUser, 4, 1);
    // Both buttons share this cell; EnterSignedInState and signOut swap which one is visible.
    panel->addWidget(m_bitBtnCheckChargeAccount, 4, 1);
    panel->addWidget(m_button51, 4, 2);
    page->addWidget(m_panelLogin);

    // The page starts signed out: the signed-in widgets stay hidden until EnterSignedInState.
    m_labelWelcome->hide();
    m_label33->hide();
    m_bitBtnCheckChargeAccount->hide();

    connect(m_buttonLoginToSendalix, &QPushButton::clicked, this, &SendSmsPage::ButtonLoginToSendalixClick);
    // Return in the password box acts as the login button.
    connect(
        m_editPasswordSendalix, &QLineEdit::returnPressed, this, &SendSmsPage::ButtonLoginToSendalixClick);
    connect(m_button51, &QPushButton::clicked, this, &SendSmsPage::Button51Click);
    connect(m_buttonNewUser, &QPushButton::clicked, this, &SendSmsPage::ButtonNewUserClick);
    connect(
        m_bitBtnCheckChargeAccount, &QPushButton::clicked, this, &SendSmsPage::BitBtnCheckChargeAccountClick);
    connect(m_label33, &ClickableLabel::clicked, this, &SendSmsPage::Label33Click);
    connect(m_imageSendalixLogo, &ClickableLabel::clicked, this, &SendSmsPage::ImageSendalixLogoClick);
    connect(m_bitBtn6, &QPushButton::clicked, this, &SendSmsPage::wizardRequested);
}

void SendSmsPage::connectSession()
{
    // The session reads the boxes each time it needs credentials, so it uses what is typed at that
    // moment.
    m_session->setCredentialsProvider([this] {
        return ServiceSession::Credentials { m_editUserSendalix->text(), m_editPasswordSendalix->text() };
    });
    // When the session needs a sign-in it shows the login window modally.
    m_session->setSignInPrompt([this] { m_loginWindow->exec(); });
    // Override cursors stack in Qt, so each busy true pushes the wait cursor and each busy false
    // pops one.
    m_session->client().setBusyHandler([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    // The poller reads its copy; it is handed over whenever a box changes.
    const auto handOver = [this] {
        m_session->client().setPollCredentials(m_editUserSendalix->text(), m_editPasswordSendalix->text());
    };
    connect(m_editUserSendalix, &QLineEdit::textChanged, this, handOver);
    connect(m_editPasswordSendalix, &QLineEdit::textChanged, this, handOver);
}

void SendSmsPage::setCountries(const CountryList &countries)
{
    // The typed text is kept across the refill, and the blocker keeps ComboBox1Change from
    // rewriting the prefix box while items change.
    const QString text = m_comboBox1->currentText();
    const QSignalBlocker blocker(m_comboBox1);
    m_comboBox1->clear();
    for (const CountryList::Country &country : countries.countries())
        m_comboBox1->addItem(country.name, QVariant::fromValue(country.prefix));
    m_comboBox1->model()->sort(0);
    // No item is selected, so restoring the edit text picks nothing by itself.
    m_comboBox1->setCurrentIndex(-1);
    m_comboBox1->setEditText(text);
}

void SendSmsPage::ComboBox1Change()
{
    // Only an exact name fills the prefix; a partly typed name leaves the prefix box as it is.
    const int index = m_comboBox1->findText(m_comboBox1->currentText(), Qt::MatchExactly);
    if (index >= 0)
        m_editCountryPrefix->setText(m_comboBox1->itemData(index).value<TmeuStringTobject>().text);
}

void SendSmsPage::setListContactsProvider(std::function<QList<GroupSend::Contact>()> provider)
{
    m_listContacts = std::move(provider);
}

// The log and the journal lie side by side in the contacts' folder under the application folder.
QString SendSmsPage::groupSendLogPath()
{
    return AppFolder::filePath(
        QString::fromLatin1(ContactStore::folderName) + QStringLiteral("/groupSms.log"));
}

QString SendSmsPage::groupSendJournalPath()
{
    return AppFolder::filePath(
        QString::fromLatin1(ContactStore::folderName) + QStringLiteral("/groupSms.journal"));
}

void SendSmsPage::fillFromContact(const QString &countryName, const QString &prefix, const QString &number)
{
    m_comboBox1->setEditText(countryName);
    m_editCountryPrefix->setText(prefix);
    m_editDestinationNumber->setText(number);
}

// Sign-in and sign-out.

void SendSmsPage::ButtonLoginToSendalixClick()
{
    // One button signs in or out, by the session's state.
    if (m_session->signedIn()) {
        signOut();
        return;
    }
    const ServiceClient::Result result = m_session->client().SendServiceRequest(QStringLiteral("LOGIN"),
        { { 2, m_editUserSendalix->text() }, { 3, m_editPasswordSendalix->text() },
            { 8, QStringLiteral("DO NOT GENERATE MENU") } });
    // On a failed request the page changes nothing.
    if (!result.ok)
        return;
    // A refused sign-in is known by "Login failed" in the body; the password is cleared and
    // focused for another try.
    if (result.body.contains(QStringLiteral("Login failed"))) {
        ShowMessage(Translate(
            QStringLiteral("User name and password are not valid. Wait 10 seconds and try again.")));
        m_editPasswordSendalix->clear();
        m_editPasswordSendalix->setFocus();
        return;
    }
    EnterSignedInState();
}

void SendSmsPage::EnterSignedInState()
{
    m_session->recordAction(QStringLiteral("User is Logged in"));
    m_session->setSignedIn(true);
    showSignedInTexts();
    m_panel16->hide();
    m_buttonNewUser->hide();
    m_button51->hide();
    m_labelWelcome->show();
    m_label33->show();
    m_bitBtnCheckChargeAccount->show();
    // Emitted last, once the panel already shows the signed-in state.
    Q_EMIT m_session->enteredSignedInState();
}

// Composed texts: the walk of a language switch cannot translate them, so they are composed
// again when the language changes.
void SendSmsPage::showSignedInTexts()
{
    // Called from EnterSignedInState and on a language change; the caption follows the session's
    // state.
    m_buttonLoginToSendalix->setText(Translate(m_session->signedIn() ? logoutCaption : loginCaption));
    m_labelWelcome->setText(
        Translate(QStringLiteral("Welcome")) + QStringLiteral(", ") + m_editUserSendalix->text());
}

void SendSmsPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        showSignedInTexts();
        showMessageLength();
    }
    // The base handler still runs, so QWidget's own handling of the event is kept.
    QWidget::changeEvent(event);
}

void SendSmsPage::signOut()
{
    m_session->recordAction(QStringLiteral("User is Logged out"));
    m_session->setSignedIn(false);
    m_buttonLoginToSendalix->setText(Translate(loginCaption));
    m_buttonNewUser->show();
    m_button51->show();
    m_panel16->show();
    m_label33->hide();
    m_bitBtnCheckChargeAccount->hide();
    m_labelWelcome->hide();
    // The cleared password makes a later resumed group send ask for a sign-in before sending.
    m_editPasswordSendalix->clear();
}

bool SendSmsPage::EnsureSignedIn()
{
    return m_session->EnsureSignedIn();
}

void SendSmsPage::BackupAllContactsClick()
{
    EnsureSignedIn();
}

void SendSmsPage::Button51Click()
{
    // The mail request needs a user name; an empty or all-space box is refused before any request.
    if (m_editUserSendalix->text().trimmed().isEmpty()) {
        ShowMessage(Translate(QStringLiteral("Input the user name")));
        m_editUserSendalix->setFocus();
        return;
    }
    const ServiceClient::Result result = m_session->client().SendServiceRequest(
        QStringLiteral("Send Password by Mail"), { { 5, m_editUserSendalix->text() } });
    if (!result.ok)
        return;
    // Upper-casing matches the markers whatever their case; any reply without either marker counts
    // as the password mailed.
    const QString reply = result.body.toUpper();
    if (reply.contains(QStringLiteral("NO EMAIL")))
        ShowMessage(Translate(QStringLiteral("The e-mail address was not found")));
    else if (reply.contains(Translate(QStringLiteral("NO PASSWORD"))))
        ShowMessage(Translate(QStringLiteral("No password was found")));
    else
        ShowMessage(Translate(QStringLiteral("The password was sent to you by e-mail.")));
}

void SendSmsPage::ButtonNewUserClick()
{
    m_newUserWindow->exec();
    // A window closed without a new user leaves the page as it was.
    if (!m_newUserWindow->newUserCreated())
        return;
    // The boxes are filled before EnterSignedInState, since the welcome text and the session's
    // credentials are read from them.
    m_editUserSendalix->setText(m_newUserWindow->newUserName());
    m_editPasswordSendalix->setText(m_newUserWindow->newUserPassword());
    EnterSignedInState();
}

// Account and site pages.

void SendSmsPage::BitBtnCheckChargeAccountClick()
{
    // Percent-encoding keeps a space or & in the name from breaking the query.
    const QString user = QString::fromLatin1(QUrl::toPercentEncoding(m_editUserSendalix->text()));
    Desktop::instance().openUrl(QUrl(ServiceSettings::baseUrl() + QStringLiteral("/account.html?h2=") + user
        + QStringLiteral("&") + languageSuffix(*m_session)));
}

void SendSmsPage::Label33Click()
{
    Desktop::instance().openUrl(
        QUrl(ServiceSettings::webUrl() + QStringLiteral("?") + languageSuffix(*m_session)));
}

void SendSmsPage::ImageSendalixLogoClick()
{
    // The logo opens the same page as the label.
    Label33Click();
}

void SendSmsPage::BitBtnShowCountriesClick()
{
    Desktop::instance().openUrl(QUrl(
        ServiceSettings::webUrl() + QStringLiteral("/smscountrycents.html?") + languageSuffix(*m_session)));
}

// Sending and prices.

bool SendSmsPage::requireFilled(QWidget *box, const QString &text, const QString &message)
{
    // Blank means empty or whitespace only; the message is translated and focus goes to the box at
    // fault.
    if (!text.trimmed().isEmpty())
        return true;
    ShowMessage(Translate(message));
    box->setFocus();
    return false;
}

QString SendSmsPage::messageText() const
{
    // The message's lines travel joined by CR LF.
    return m_memoMessageContent->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

void SendSmsPage::showReply(const QString &body)
{
    // Both texts of the parsed reply are translated and joined with a space.
    const ServiceReply reply = ParseServiceReply(body);
    ShowMessage(Translate(reply.m) + u' ' + Translate(reply.m2));
}

void SendSmsPage::BitBtn11Click()
{
    // With the list box ticked the button sends to the list instead, and the prefix and number
    // boxes go unchecked.
    if (m_checkBox1->isChecked()) {
        sendToList();
        return;
    }
    // The checks run in order and stop at the first empty box, so only one message appears.
    if (!requireFilled(
            m_editCountryPrefix, m_editCountryPrefix->text(), QStringLiteral("Input the country prefix"))
        || !requireFilled(m_editDestinationNumber, m_editDestinationNumber->text(),
            QStringLiteral("Input the destination number"))
        || !requireFilled(m_memoMessageContent, m_memoMessageContent->toPlainText(),
            QStringLiteral("Input the text message")))
        return;
    // When ConfirmSendableText returns false, nothing is sent and focus returns to the message
    // box.
    if (!ConfirmSendableText(messageText())) {
        m_memoMessageContent->setFocus();
        return;
    }
    // The message goes with CR LF line breaks, as counted on the length label.
    const ServiceClient::Result result = m_session->client().SendServiceRequest(QStringLiteral("SEND SMS"),
        { { 2, m_editUserSendalix->text() }, { 3, m_editPasswordSendalix->text() },
            { 4, QStringLiteral("HTML") }, { 5, m_editYourIdNumber->text() },
            { 6, m_editCountryPrefix->text() }, { 7, m_editDestinationNumber->text() },
            { 8, messageText() } });
    if (result.ok)
        showReply(result.body);
}

void SendSmsPage::BitBtn12Click()
{
    if (!requireFilled(
            m_editCountryPrefix, m_editCountryPrefix->text(), QStringLiteral("Input the country prefix")))
        return;
    // The user name goes only when signed in, an empty one otherwise; the password box goes as it
    // stands.
    const ServiceClient::Result result = m_session->client().SendServiceRequest(QStringLiteral("SMS COST"),
        { { 2, m_session->signedIn() ? m_editUserSendalix->text() : QString() },
            { 3, m_editPasswordSendalix->text() }, { 4, QStringLiteral("HTML") },
            { 6, m_editCountryPrefix->text() } });
    if (result.ok)
        showReply(result.body);
}

void SendSmsPage::sendToList()
{
    // Only the message is checked: prefix and number come from each contact.
    if (!requireFilled(m_memoMessageContent, m_memoMessageContent->toPlainText(),
            QStringLiteral("Input the text message")))
        return;
    if (!ConfirmSendableText(messageText())) {
        m_memoMessageContent->setFocus();
        return;
    }
    // The account is taken from the boxes now; GroupSend receives it by value.
    GroupSend group(m_session->client(),
        { m_editUserSendalix->text(), m_editPasswordSendalix->text(), m_editYourIdNumber->text() },
        messageText());
    // With no provider set the list counts as empty and ends at the no-number message.
    group.setContacts(m_listContacts ? m_listContacts() : QList<GroupSend::Contact>());
    if (group.recipients().isEmpty()) {
        ShowMessage(Translate(QStringLiteral("No contact on the list has a number.")));
        return;
    }
    // Costs are asked only when signed in; a failed cost request ends the send before any
    // confirmation.
    if (m_session->signedIn() && !group.askCosts())
        return;
    if (!AskYesNo(group.confirmationText()))
        return;
    runGroupSend(group);
}

void SendSmsPage::runGroupSend(GroupSend &group)
{
    // The folder is made first, since the journal written during the run lies in it too.
    QDir().mkpath(QFileInfo(groupSendLogPath()).path());
    group.setJournalPath(groupSendJournalPath());
    // The run lets the event loop turn between messages (for the Cancel button): the form must
    // not start a second run meanwhile.
    for (QPushButton *b : { m_bitBtn11, m_bitBtn12 })
        b->setEnabled(false);
    const bool ran = group.run(ProgressDisplay::instance());
    // The buttons come back whether or not the run went through.
    for (QPushButton *b : { m_bitBtn11, m_bitBtn12 })
        b->setEnabled(true);
    if (!ran) {
        ShowMessage(Translate(QStringLiteral(
                        "The progress of the send cannot be written to disk, so nothing was sent.")),
            Dialogs::Kind::Error);
        return;
    }
    // Log first, then the journal: a crash between the two leaves the journal, so no outcome is
    // lost.
    group.appendReportTo(groupSendLogPath());
    group.removeJournal();
    m_groupSendReport->showReport(group.reportText());
}

void SendSmsPage::offerToFinishInterruptedGroupSend()
{
    // Nothing is offered when there is no journal or it cannot be read.
    const std::optional<GroupSendJournal::Run> run = GroupSendJournal::read(groupSendJournalPath());
    if (!run)
        return;
    // The journal's user, sender number and text are reused with the password typed now, as the
    // journal holds no password.
    GroupSend group(
        m_session->client(), { run->user, m_editPasswordSendalix->text(), run->senderNumber }, run->text);
    group.resume(*run);
    const QString counts = GroupSend::interruptionText(*run);
    // Nothing left means every recipient has at least a try mark; the counts are shown and the run
    // is closed into the log.
    const bool leftToSend = run->count(GroupSendJournal::State::NotYetSent) > 0;
    if (!leftToSend)
        ShowMessage(counts);
    if (!leftToSend
        || !AskYesNo(counts + u'\n' + Translate(QStringLiteral("Send it now to the contacts not sent yet, as user"))
            + u' ' + run->user + u'?')) {
        // The outcomes are kept in the log; those not sent stay so.
        QDir().mkpath(QFileInfo(groupSendLogPath()).path());
        group.appendReportTo(groupSendLogPath());
        group.removeJournal();
        return;
    }
    // Asked again at the next start.
    if (m_editUserSendalix->text() != run->user || m_editPasswordSendalix->text().isEmpty()) {
        // The user box must match the journal's user exactly and a password must be typed;
        // otherwise the journal is kept.
        ShowMessage(Translate(QStringLiteral("Sign in as")) + u' ' + run->user + u' '
            + Translate(QStringLiteral("to finish the send.")));
        return;
    }
    // Finished like a new send: report appended to the log, journal removed, report shown.
    runGroupSend(group);
}
