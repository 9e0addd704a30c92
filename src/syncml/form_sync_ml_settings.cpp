#include "form_sync_ml_settings.h"

#include "app_settings.h"
#include "phone_picture.h"
#include "translator.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr const char *bannerLines[] = {
    "",
    "These are the settings for your device, phone or PDA,",
    " to synchronize with the Sendalix SyncML Server.",
    "",
    "Go to the SyncML account settings",
    "",
    "and set the following parameters:",
};

QLineEdit *newReadOnlyField(const char *name, const QString &text, QWidget *parent)
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    return field;
}

QLabel *newLabel(const char *name, const char *caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

TFormSyncMLsettings::TFormSyncMLsettings(QWidget *parent)
    : QDialog(parent)
    , m_editSyncMLhostSettings(newReadOnlyField("EditSyncMLhostSettings", "http://", this))
    , m_editUsernameSettings(newReadOnlyField("EditUsernameSettings", "Your Sendalix username", this))
    , m_checkBox1(new QCheckBox("My device supports secure access", this))
    , m_label8(new QLabel(this))
{
    setObjectName("FormSyncMLsettings");
    setWindowTitle("SyncML wireless settings");
    setFixedSize(591, 396);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    auto *banner = new QTextEdit(this);
    banner->setObjectName("RichEdit1");
    banner->setReadOnly(true);
    banner->setEnabled(false);
    banner->setFrameShape(QFrame::NoFrame);
    banner->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    banner->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    QStringList lines;
    for (const char *line : bannerLines)
        lines << QString::fromUtf8(line);
    banner->setPlainText(lines.join('\n'));
    QPalette teal = banner->palette();
    for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        teal.setColor(group, QPalette::Base, QColor(0, 128, 128));
        teal.setColor(group, QPalette::Text, Qt::white);
    }
    banner->setPalette(teal);
    banner->setFixedHeight(130);

    m_checkBox1->setObjectName("CheckBox1");
    m_label8->setObjectName("Label8");
    m_label8->setText(Translate("There are many devices on the market. For any problem with yours please e-mail us at ")
                      + AppSettings::text("SupportMailAddress", "support@sendalix.example")
                      + Translate(" (NOTE:devices with SyncML 1.1 work better)"));
    m_label8->setWordWrap(true);
    m_label8->setCursor(Qt::PointingHandCursor);
    QFont underlined = m_label8->font();
    underlined.setUnderline(true);
    m_label8->setFont(underlined);
    QPalette navy = m_label8->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    m_label8->setPalette(navy);

    auto *fields = new QFormLayout;
    fields->addRow(newLabel("Label1", "Sync server URL:", this), m_editSyncMLhostSettings);
    fields->addRow(newLabel("Label2", "Username:", this), m_editUsernameSettings);
    fields->addRow(newLabel("Label3", "Password", this),
                   newReadOnlyField("EditPasswordSettings", "Your Sendalix password", this));
    fields->addRow(newLabel("Label4", "Contacts Database", this), newReadOnlyField("Edit4", "All", this));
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
}
