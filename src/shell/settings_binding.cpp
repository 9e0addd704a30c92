/*
 * Copies the values of a SettingsFile into the widgets that show them, and gathers them back.
 * currentValues is the single place that reads the widgets. LoadSettings starts from it, so
 * anything the file lacks keeps what the fields show. The password line as last read is kept and
 * handed back on save, where it is written back if the password cannot be protected. Tab index and
 * colour are gathered for saving but not applied on load.
 */
#include "settings_binding.h"

#include "form_contact_manager.h"
#include "form_sync_ml.h"
#include "language_state.h"
#include "send_sms_page.h"
#include "sync_identity.h"

#include <QLineEdit>
#include <QTabWidget>

namespace {

// The colour as the file has always stored it: red in the low byte, blue in the high one.
int storedColour(const QColor &colour)
{
    // Alpha is dropped; money green (192, 220, 192) becomes 192 + 220 * 256 + 192 * 65536 =
    // 12639424.
    return colour.red() | colour.green() << 8 | colour.blue() << 16;
}

}

SettingsBinding::SettingsBinding(SettingsFile file, Targets targets)
    : m_file(std::move(file))
    , m_targets(targets)
{
    const SendSmsPage *sendPage = m_targets.mainWindow->sendSmsPage();
    for (QLineEdit *edit : { sendPage->yourIdNumberEdit(), sendPage->countryPrefixEdit(),
             sendPage->userNameEdit(), m_targets.syncWindow->hostEdit(), m_targets.syncWindow->userEdit(),
             m_targets.syncWindow->databaseEdit() })
        edit->setMaxLength(SettingsFile::maxValueLength);
    // The password gets its own limit, the same one load applies to the opened password.
    m_targets.syncWindow->passwordEdit()->setMaxLength(SettingsFile::maxPasswordLength);
}

SettingsValues SettingsBinding::currentValues() const
{
    const SendSmsPage *sendPage = m_targets.mainWindow->sendSmsPage();
    SettingsValues values;
    values.language = LanguageState::instance().currentLanguage();
    values.tabIndex = m_targets.mainWindow->pageControl()->currentIndex();
    values.colour = storedColour(m_targets.mainWindow->palette().color(QPalette::Window));
    values.yourIdNumber = sendPage->yourIdNumberEdit()->text();
    values.countryPrefix = sendPage->countryPrefixEdit()->text();
    values.userName = sendPage->userNameEdit()->text();
    values.syncHost = m_targets.syncWindow->hostEdit()->text();
    values.syncUser = m_targets.syncWindow->userEdit()->text();
    values.syncPassword = m_targets.syncWindow->passwordEdit()->text();
    values.syncPasswordLine = m_passwordLineRead;
    values.syncDatabase = m_targets.syncWindow->databaseEdit()->text();
    values.deviceNumber = m_targets.syncIdentity->deviceNumber;
    values.localIdCounter = m_targets.syncIdentity->localIdCounter;
    return values;
}

bool SettingsBinding::LoadSettings(QString *languageRead)
{
    // Starting from the fields' values means a short file leaves its missing fields as they were.
    SettingsValues values = currentValues();
    if (!m_file.load(values))
        return false;
    const SendSmsPage *sendPage = m_targets.mainWindow->sendSmsPage();
    sendPage->yourIdNumberEdit()->setText(values.yourIdNumber);
    sendPage->countryPrefixEdit()->setText(values.countryPrefix);
    sendPage->userNameEdit()->setText(values.userName);
    m_targets.syncWindow->hostEdit()->setText(values.syncHost);
    m_targets.syncWindow->userEdit()->setText(values.syncUser);
    m_targets.syncWindow->passwordEdit()->setText(values.syncPassword);
    m_targets.syncWindow->databaseEdit()->setText(values.syncDatabase);
    m_targets.syncIdentity->deviceNumber = values.deviceNumber;
    m_targets.syncIdentity->localIdCounter = values.localIdCounter;
    // Kept so a later save can write this line back when protecting the password fails.
    m_passwordLineRead = values.syncPasswordLine;
    if (languageRead)
        *languageRead = values.language;
    return true;
}

bool SettingsBinding::SaveSettings(QString *error, bool *passwordKeptAsRead)
{
    return m_file.save(currentValues(), error, passwordKeptAsRead);
}

bool SettingsBinding::SaveSettingsTo(const QString &path) const
{
    // A second SettingsFile on the other path with this file's protector, so the copy's password
    // is sealed with the same key; errors and the kept-as-read flag are not reported.
    return SettingsFile(path, m_file.protector()).save(currentValues(), nullptr, nullptr);
}
