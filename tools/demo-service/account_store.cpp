/*
 * Keeps accounts as a name-keyed table of salt, PBKDF2-HMAC-SHA256 hash, iteration count and
 * domain, loaded from and saved whole to a JSON file. m_lock guards the table; set and create
 * change it and write the file while holding the lock, and save relies on that. verifyAsync copies
 * the account under the lock, then hands the slow derivation and comparison to the PasswordChecker
 * together with a keyed digest of name, password, salt and hash, so no derivation runs with the
 * lock held.
 */
#include "account_store.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QSaveFile>

#include <future>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

constexpr int pbkdf2Iterations = 60000;
constexpr int hashBytes = 32;

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray secret = password.toUtf8();
    // Always 32 bytes; load drops stored hashes of any other length, which lets verifyAsync
    // compare exactly hashBytes bytes.
    QByteArray hash(hashBytes, '\0');
    PKCS5_PBKDF2_HMAC(secret.constData(), static_cast<int>(secret.size()),
        reinterpret_cast<const unsigned char *>(salt.constData()), static_cast<int>(salt.size()), iterations,
        EVP_sha256(), hashBytes, reinterpret_cast<unsigned char *>(hash.data()));
    return hash;
}

}

AccountStore::AccountStore(const QString &folder)
    : m_path(QDir(folder).filePath(QStringLiteral("accounts.json")))
    , m_checkSecret(32, '\0')
    , m_checker(std::make_unique<PasswordChecker>())
{
    // A fresh random key each run, so the digests verifyAsync computes differ from one run to the
    // next.
    RAND_bytes(reinterpret_cast<unsigned char *>(m_checkSecret.data()), static_cast<int>(m_checkSecret.size()));
}

AccountStore::Account AccountStore::hashed(const QString &password, int iterations)
{
    Account account;
    account.salt = QByteArray(16, '\0');
    RAND_bytes(reinterpret_cast<unsigned char *>(account.salt.data()), static_cast<int>(account.salt.size()));
    account.iterations = iterations;
    account.hash = derive(password, account.salt, iterations);
    return account;
}

bool AccountStore::load()
{
    std::lock_guard lock(m_lock);
    QFile file(m_path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Text that is not a JSON object yields an empty object, so nothing is loaded and load still
    // returns true.
    const QJsonObject all = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        Account account;
        account.salt = QByteArray::fromHex(entry.value(u"salt").toString().toLatin1());
        account.hash = QByteArray::fromHex(entry.value(u"hash").toString().toLatin1());
        account.iterations = entry.value(u"iterations").toInt();
        account.domain = entry.value(u"domain").toString();
        // Entries with a hash of the wrong size or without a positive iteration count are skipped
        // silently.
        if (account.hash.size() == hashBytes && account.iterations > 0)
            m_accounts.insert(it.key(), account);
    }
    return true;
}

bool AccountStore::save() const
{
    QJsonObject all;
    for (auto it = m_accounts.begin(); it != m_accounts.end(); ++it) {
        all.insert(it.key(),
            QJsonObject { { "salt", QString::fromLatin1(it->salt.toHex()) },
                { "hash", QString::fromLatin1(it->hash.toHex()) }, { "iterations", it->iterations },
                { "domain", it->domain } });
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile writes a temporary file and commit replaces the old one with it, so a failed write
    // leaves the previous accounts in place.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(all).toJson());
    return file.commit();
}

bool AccountStore::set(const QString &name, const QString &password)
{
    std::lock_guard lock(m_lock);
    Account account = hashed(password, pbkdf2Iterations);
    // Keeps the domain of an existing account; for a new name value() gives a default Account with
    // an empty domain.
    account.domain = m_accounts.value(name).domain;
    m_accounts.insert(name, account);
    return save();
}

bool AccountStore::create(const QString &name, const QString &password, const QString &domain, QString *why)
{
    const QString trimmed = name.trimmed();
    if (trimmed != name || name.size() < 3 || name.size() > 40) {
        *why = QStringLiteral("The user name must have 3 to 40 characters, without blanks around it.");
        return false;
    }
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c == u':' || c == u'"') {
            *why = QStringLiteral("The user name holds a character that is not allowed.");
            return false;
        }
    }
    if (password.isEmpty()) {
        *why = QStringLiteral("The password may not be empty.");
        return false;
    }
    std::lock_guard lock(m_lock);
    // existsLocked ignores letter case, so "Bob" is refused once "bob" exists.
    if (existsLocked(name)) {
        *why = QStringLiteral("That name is already taken.");
        return false;
    }
    if (m_accounts.size() >= maxAccounts) {
        *why = QStringLiteral("No more accounts can be created.");
        return false;
    }
    Account account = hashed(password, pbkdf2Iterations);
    account.domain = domain;
    m_accounts.insert(name, account);
    // The entry is removed again when the file cannot be written, so memory and file agree.
    if (!save()) {
        m_accounts.remove(name);
        *why = QStringLiteral("The account could not be stored.");
        return false;
    }
    return true;
}

bool AccountStore::verify(const QString &name, const QString &password) const
{
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> right = answer->get_future();
    verifyAsync(name, password, [answer](bool ok) { answer->set_value(ok); });
    // get() blocks until done has run, either inside verifyAsync for an unknown name or later on a
    // checker thread.
    return right.get();
}

void AccountStore::verifyAsync(const QString &name, const QString &password, std::function<void(bool)> done) const
{
    Account account;
    {
        std::lock_guard lock(m_lock);
        const auto it = m_accounts.find(name);
        if (it == m_accounts.end()) {
            done(false);
            return;
        }
        // A copy, so the derivation below can use it after the lock is released.
        account = *it;
    }
    // The stored hash is part of the key: a new password is never answered from memory.
    QMessageAuthenticationCode key(QCryptographicHash::Sha256, m_checkSecret);
    for (const QByteArray &part : { name.toUtf8(), password.toUtf8(), account.salt, account.hash }) {
        // Each part is preceded by its length, so name "ab" with password "c" feeds "2:ab1:c"
        // while name "a" with "bc" feeds "1:a2:bc", two different inputs.
        key.addData(QByteArray::number(part.size()) + ':');
        key.addData(part);
    }
    // The lambda captures password and account by value, so it still has them when it runs on
    // another thread after this call returns.
    m_checker->check(name, key.result(), [password, account] {
        const QByteArray hash = derive(password, account.salt, account.iterations);
        return CRYPTO_memcmp(hash.constData(), account.hash.constData(), hashBytes) == 0;
    }, std::move(done));
}

void AccountStore::stopChecking()
{
    m_checker->stop();
}

bool AccountStore::exists(const QString &name) const
{
    std::lock_guard lock(m_lock);
    return existsLocked(name);
}

bool AccountStore::existsLocked(const QString &name) const
{
    // A linear scan over every name, because the keys keep their letter case and a hash lookup
    // would be exact.
    for (auto it = m_accounts.keyBegin(); it != m_accounts.keyEnd(); ++it) {
        if (it->compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
