#pragma once

#include "password_checker.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

// The demo service's accounts, kept in accounts.json of its data folder. Passwords are stored
// only as salted PBKDF2-HMAC-SHA256 hashes. The slow derivation of a password check runs on the
// store's own checker threads, at most one at a time for each account, and a name and password
// found right or wrong lately are answered at once.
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
    // Waits for the answer: on the calling thread, but the derivation runs elsewhere.
    bool verify(const QString &name, const QString &password) const;
    // done runs once: at once for an unknown account or a remembered answer, otherwise on a
    // checker thread.
    void verifyAsync(const QString &name, const QString &password, std::function<void(bool)> done) const;
    // Answers what still waits with "wrong" and ends the checker threads.
    void stopChecking();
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
    QByteArray m_checkSecret; // keys the remembered answers, for this run only
    std::unique_ptr<PasswordChecker> m_checker;
};
