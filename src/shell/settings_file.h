#pragma once

#include "password_protector.h"

#include <QString>

// The values of the 12-line settings file, in file order.
struct SettingsValues {
    QString language = QStringLiteral("English");
    int tabIndex = 0;
    int colour = 14540253;
    QString yourIdNumber;
    QString countryPrefix;
    QString userName;
    QString syncHost;
    QString syncUser;
    QString syncPassword;
    QString syncDatabase;
    QString deviceNumber;
    int localIdCounter = 0;
};

// SendalixSMS.ini: twelve plain Windows-1252 lines with CR LF, no keys. Reading follows the old
// line-and-number reader exactly, so files written by earlier versions read the same.
class SettingsFile {
public:
    static constexpr const char *fileName = "SendalixSMS.ini";

    SettingsFile(QString path, PasswordProtector protector);

    // Reads into values, which hold the current field values on entry: fields the file does not
    // reach keep them. Lines 2 and 3 are read and ignored. False only when the file cannot be
    // opened; a malformed file stops reading silently and still counts as read.
    bool load(SettingsValues &values) const;
    // Writes all twelve lines atomically, line 9 protected. On failure error tells why.
    bool save(const SettingsValues &values, QString *error = nullptr) const;

    const QString &path() const { return m_path; }

private:
    QString m_path;
    PasswordProtector m_protector;
};
