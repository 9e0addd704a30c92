#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Keeps a password unreadable in the settings file: AES-256-GCM under a random key that lives in
// the user's own config folder (mode 0600), so another user or computer cannot read it back.
// A protected value is the marker followed by Base64(nonce | ciphertext | tag).
class PasswordProtector {
public:
    static constexpr const char *marker = "{sxaes256gcm}";

    explicit PasswordProtector(QString keyFilePath = defaultKeyFilePath());

    // ~/.config/Sendalix/settings.key (or the platform's generic config folder).
    static QString defaultKeyFilePath();
    static bool isProtected(const QString &stored);
    const QString &keyFilePath() const { return m_keyFilePath; }

    // nullopt when no key could be read or created.
    std::optional<QString> protect(const QString &plain) const;
    // A value without the marker is a password stored as typed and comes back unchanged;
    // a protected value that cannot be opened (other key, damaged) comes back empty.
    QString unprotect(const QString &stored) const;

private:
    std::optional<QByteArray> readKey() const;
    std::optional<QByteArray> readOrCreateKey() const;

    QString m_keyFilePath;
};
