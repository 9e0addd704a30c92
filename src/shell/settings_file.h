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
    // Line 9 exactly as the file held it, kept when the password cannot be protected anew.
    QString syncPasswordLine;
    QString syncDatabase;
    QString deviceNumber;
    int localIdCounter = 0;
};

// SendalixSMS.ini: twelve plain Windows-1252 lines with CR LF, no keys. Reading follows the old
// line-and-number reader exactly, so files written by earlier versions read the same.
class SettingsFile {
public:
    static constexpr const char *fileName = "SendalixSMS.ini";
    // Longest value the fields may hold, and longest password: its protected form must still fit
    // in one line of at most maxLineBytes, the most of a line that is read.
    static constexpr int maxValueLength = 65536;
    static constexpr int maxPasswordLength = 16384;
    static constexpr int maxLineBytes = 131072;

    SettingsFile(QString path, PasswordProtector protector);

    // Reads into values, which hold the current field values on entry: fields the file does not
    // reach keep them. Lines 2 and 3 are read and ignored. False only when the file cannot be
    // opened; a malformed file stops reading silently and still counts as read. Only the start of
    // the file that twelve lines of at most maxLineBytes can fill is read; longer lines are cut.
    bool load(SettingsValues &values) const;
    // Writes all twelve lines, line 9 protected; atomically, or in place when the folder takes no
    // new file. On failure error tells why. When no key protects the password, line 9 is written
    // as it was read and passwordKeptAsRead is set.
    bool save(
        const SettingsValues &values, QString *error = nullptr, bool *passwordKeptAsRead = nullptr) const;
    // Line 1 of the file at path, read without the rest; empty when there is none.
    static QString firstLine(const QString &path);

    const QString &path() const { return m_path; }
    const PasswordProtector &protector() const { return m_protector; }

private:
    QString m_path;
    PasswordProtector m_protector;
};

// True when the settings file at path holds a protected password: only this user on this computer
// can read it back, so a copy carried elsewhere reads it as empty.
bool PasswordStaysBehind(const QString &settingsPath);
