#pragma once

#include "settings_file.h"

class TFormContactManager;
class TFormSyncML;
struct SyncIdentity;

// Moves the settings file's values into the fields that show them and back: the send form and
// the sign-in name on the main window, the server values on the synchronisation window, the
// SyncML identity and the interface language.
class SettingsBinding {
public:
    struct Targets {
        TFormContactManager *mainWindow = nullptr;
        TFormSyncML *syncWindow = nullptr;
        SyncIdentity *syncIdentity = nullptr;
    };

    // Lets the fields take values as long as the file keeps whole.
    SettingsBinding(SettingsFile file, Targets targets);

    // False when the file cannot be opened. languageRead receives line 1 as it stands.
    bool LoadSettings(QString *languageRead);
    // passwordKeptAsRead: the password could not be protected, line 9 stayed as it was read.
    bool SaveSettings(QString *error, bool *passwordKeptAsRead = nullptr);
    // The same values into another file, such as a portable copy's.
    bool SaveSettingsTo(const QString &path) const;

    const SettingsFile &file() const { return m_file; }

private:
    SettingsValues currentValues() const;

    SettingsFile m_file;
    Targets m_targets;
    QString m_passwordLineRead;
};
