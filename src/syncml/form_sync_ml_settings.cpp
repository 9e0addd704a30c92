#include "form_sync_ml_settings.h"

#include "app_settings.h"
#include "desktop.h"
#include "dialogs.h"
#include "phone_picture.h"
#include "translator.h"
#include "widget_helpers.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Read from the application settings, with a built-in default when none is set; the support line
// and the mail's recipient both use it.
QString supportAddress()
{
    return AppSettings::text("SupportMailAddress", "support@sendalix.example");
}

constexpr const char *userNamePrompt = "Your Sendalix username";
constexpr const char *passwordPrompt = "Your Sendalix password";

constexpr const char *bannerLines[] = {
    "",
    "These are the settings for your device, phone or PDA,",
    " to synchronize with the Sendalix SyncML Server.",
    "",
    "Go to the SyncML account settings",
    "",
    "and set the following parameters:",
};

// Every field of this window is built here, so the user can select and copy the values but never
// change them.
QLineEdit *newReadOnlyField(const char *name, const QString &text, QWidget *parent)
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    return field;
}

} // namespace

TFormSyncMLsettings::TFormSyncMLsettings(QWidget *parent)
    : QDialog(parent)
    , m_editSyncMLhostSettings(newReadOnlyField("EditSyncMLhostSettings", "http://", this))
    , m_editUsernameSettings(newReadOnlyField("EditUsernameSettings", QString(), this))
    , m_editPasswordSettings(newReadOnlyField("EditPasswordSettings", QString(), this))
    , m_checkBox1(new QCheckBox("My device supports secure access", this))
    , m_label8(new QLabel(this))
{
    setObjectName("FormSyncMLsettings");
    setWindowTitle("SyncML wireless settings");
    setFixedSize(591, 396);
    PaintWhiteBackground(this);

    auto *banner = new QTextEdit(this);
    banner->setObjectName("RichEdit1");
    // Disabled, the banner takes neither focus nor edits; that is why the teal is set for the
    // Disabled group as well as the others.
    banner->setEnabled(false);
    ShowCentredLines(banner, bannerLines, Qt::ScrollBarAlwaysOff);
    QPalette teal = banner->palette();
    for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        teal.setColor(group, QPalette::Base, QColor(0, 128, 128));
        teal.setColor(group, QPalette::Text, Qt::white);
    }
    banner->setPalette(teal);
    banner->setFixedHeight(130);

    m_checkBox1->setObjectName("CheckBox1");
    m_label8->setObjectName("Label8");
    // It carries the support address; composed again on a language change.
    m_label8->setProperty("Composed", true);
    StyleAsMailLink(m_label8);
    showFixedTexts();

    auto *fields = new QFormLayout;
    fields->addRow(NewNamedLabel("Label1", "Sync server URL:", this), m_editSyncMLhostSettings);
    fields->addRow(NewNamedLabel("Label2", "Username:", this), m_editUsernameSettings);
    fields->addRow(NewNamedLabel("Label3", "Password", this), m_editPasswordSettings);
    fields->addRow(
        NewNamedLabel("Label4", "Contacts Database", this), newReadOnlyField("Edit4", "All", this));
    // An empty label puts the box in the field column, under the values it changes.
    fields->addRow(QString(), m_checkBox1);

    auto *image = new QLabel(this);
    image->setObjectName("Image1");
    image->setPixmap(DrawPhonePicture());
    image->setAlignment(Qt::AlignCenter);
    auto *middle = new QHBoxLayout;
    middle->addLayout(fields, 1);
    middle->addSpacing(12);
    middle->addWidget(image);
    middle->addSpacing(12);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addLayout(middle);
    layout->addStretch(1);
    layout->addWidget(m_label8);
    // A QLabel has no click signal: the filter below turns a release on it into Label8Click.
    m_label8->installEventFilter(this);
    connect(m_checkBox1, &QCheckBox::clicked, this, &TFormSyncMLsettings::CheckBox1Click);
}

void TFormSyncMLsettings::setServiceHost(const QString &host)
{
    // The scheme is always http here, even with the secure box checked; the box changes it only on
    // its next click.
    m_editSyncMLhostSettings->setText(QStringLiteral("http://") + host);
}

void TFormSyncMLsettings::showUserName(const QString &name)
{
    // The flag stops showFixedTexts from writing the prompt over this name when the language
    // changes.
    m_userNameShown = true;
    m_editUsernameSettings->setText(name);
}

// Texts set by code, in the language in force: the prompts in the account fields and the support
// line, which carries the address. The host and the database name are values and stay as they are.
void TFormSyncMLsettings::showFixedTexts()
{
    if (!m_userNameShown)
        m_editUsernameSettings->setText(Translate(userNamePrompt));
    // The password field only ever shows the prompt, never an actual password.
    m_editPasswordSettings->setText(Translate(passwordPrompt));
    m_label8->setText(
        Translate("There are many devices on the market. For any problem with yours please e-mail us at ")
        + supportAddress() + Translate(" (NOTE:devices with SyncML 1.1 work better)"));
}

void TFormSyncMLsettings::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        showFixedTexts();
    QDialog::changeEvent(event);
}

void TFormSyncMLsettings::CheckBox1Click(bool checked)
{
    QString host = m_editSyncMLhostSettings->text();
    if (checked)
        host.replace(QStringLiteral("http://"), QStringLiteral("https://"));
    else
        host.replace(QStringLiteral("https://"), QStringLiteral("http://"));
    m_editSyncMLhostSettings->setText(host);
}

void TFormSyncMLsettings::Label8Click()
{
    Desktop::Mail mail;
    mail.to << QStringLiteral("Sendalix SyncML Master <") + supportAddress() + u'>';
    mail.subject = Translate("Problems accessing Sendalix SyncML server with...");
    // Any nonzero result counts as a failure and is shown as an error.
    if (Desktop::instance().handOverMail(mail) != 0)
        Dialogs::instance().message(Translate("ERROR: message was not sent."), Dialogs::Kind::Error);
}

bool TFormSyncMLsettings::eventFilter(QObject *watched, QEvent *event)
{
    // The event is never consumed: the base filter's result is returned, so the label still gets
    // its own mouse handling.
    if (watched == m_label8 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        Label8Click();
    return QDialog::eventFilter(watched, event);
}
