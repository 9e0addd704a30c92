#pragma once

#include <QHash>
#include <QString>
#include <mutex>

// The demo service's accounts, kept in accounts.json of its data folder. Passwords are stored
// only as salted PBKDF2-HMAC-SHA256 hashes.
class AccountStore {
public:
    static constexpr int maxAccounts = 10000;

    explicit AccountStore(const QString &folder);

    // Reads the file; false when it exists but cannot be read.
    bool load();
    // Adds or replaces an account (command-line accounts).
    bool set(const QString &name, const QString &password);
    // A new account; false with a reason when the name is taken or not acceptable.
    bool create(const QString &name, const QString &password, const QString &domain, QString *why);
    bool verify(const QString &name, const QString &password) const;
    bool exists(const QString &name) const; // letter case does not matter

private:
    struct Account {
        QByteArray salt;
        QByteArray hash;
        int iterations = 0;
        QString domain;
    };

    static Account hashed(const QString &password, int iterations);
    bool existsLocked(const QString &name) const;
    bool save() const;

    QString m_path;
    mutable std::mutex m_lock;
    QHash<QString, Account> m_accounts;
};
