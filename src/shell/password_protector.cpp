/*
 * Seals passwords for storage with AES-256-GCM through OpenSSL's EVP interface, and opens them
 * again. protect reads the key file or creates one, then encrypts the UTF-8 text under a fresh
 * random nonce with the marker as associated data. It returns the marker plus Base64 of nonce,
 * ciphertext and tag. unprotect only reads the key, so opening a value never creates one. A new
 * key is written under a unique temporary name with owner-only permissions, then renamed into
 * place.
 */
#include "password_protector.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

// 32 bytes is the AES-256 key length; readKey rejects a key file of any other size.
constexpr int keySize = 32;
constexpr int nonceSize = 12;
constexpr int tagSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext()
{
    return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

auto bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

auto bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

// The marker is bound to the ciphertext, so a value cut from another kind of record does not open.
const QByteArray associatedData = PasswordProtector::marker;

std::optional<QByteArray> randomBytes(int count)
{
    QByteArray data(count, Qt::Uninitialized);
    // A failure of the random generator yields nullopt, so no key or nonce is built from unfilled
    // bytes.
    if (RAND_bytes(bytes(data), count) != 1)
        return std::nullopt;
    return data;
}

std::optional<QByteArray> encrypt(const QByteArray &key, const QByteArray &plain)
{
    const std::optional<QByteArray> nonce = randomBytes(nonceSize);
    CipherContext context = newContext();
    if (!nonce || !context)
        return std::nullopt;
    // GCM adds no padding, so the ciphertext is exactly as long as the plain text: an 8-byte
    // password seals to 12 + 8 + 16 = 36 bytes, or 48 Base64 characters.
    QByteArray cipher(plain.size(), Qt::Uninitialized);
    QByteArray tag(tagSize, Qt::Uninitialized);
    int length = 0;
    int finalLength = 0;
    // The cipher is chosen without a key so the nonce length can be set before key and nonce are
    // given; the tag can only be fetched after the final step.
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1
        || EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(*nonce)) != 1
        || EVP_EncryptUpdate(context.get(), nullptr, &length, bytes(associatedData), associatedData.size())
            != 1
        || EVP_EncryptUpdate(context.get(), bytes(cipher), &length, bytes(plain), plain.size()) != 1
        || EVP_EncryptFinal_ex(context.get(), bytes(cipher) + length, &finalLength) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize, tag.data()) != 1)
        return std::nullopt;
    return *nonce + cipher + tag;
}

std::optional<QByteArray> decrypt(const QByteArray &key, const QByteArray &sealed)
{
    // Anything shorter than 28 bytes cannot hold a nonce and a tag.
    if (sealed.size() < nonceSize + tagSize)
        return std::nullopt;
    const QByteArray nonce = sealed.left(nonceSize);
    const QByteArray cipher = sealed.mid(nonceSize, sealed.size() - nonceSize - tagSize);
    QByteArray tag = sealed.right(tagSize);
    CipherContext context = newContext();
    if (!context)
        return std::nullopt;
    QByteArray plain(cipher.size(), Qt::Uninitialized);
    int length = 0;
    int finalLength = 0;
    // The expected tag must be set before the final step, which fails when key, nonce, associated
    // data or ciphertext don't match it, so a wrong key gives nullopt rather than garbage.
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1
        || EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1
        || EVP_DecryptUpdate(context.get(), nullptr, &length, bytes(associatedData), associatedData.size())
            != 1
        || EVP_DecryptUpdate(context.get(), bytes(plain), &length, bytes(cipher), cipher.size()) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize, bytes(tag)) != 1
        || EVP_DecryptFinal_ex(context.get(), bytes(plain) + length, &finalLength) != 1)
        return std::nullopt;
    return plain;
}

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}

PasswordProtector::PasswordProtector(QString keyFilePath)
    : m_keyFilePath(std::move(keyFilePath))
{
}

QString PasswordProtector::defaultKeyFilePath()
{
    const QString configRoot = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(configRoot).filePath(QStringLiteral("Sendalix/settings.key"));
}

bool PasswordProtector::isProtected(const QString &stored)
{
    return stored.startsWith(QLatin1String(marker));
}

std::optional<QString> PasswordProtector::protect(const QString &plain) const
{
    const std::optional<QByteArray> key = readOrCreateKey();
    if (!key)
        return std::nullopt;
    const std::optional<QByteArray> sealed = encrypt(*key, plain.toUtf8());
    if (!sealed)
        return std::nullopt;
    return QLatin1String(marker) + QString::fromLatin1(sealed->toBase64());
}

QString PasswordProtector::unprotect(const QString &stored) const
{
    if (!isProtected(stored))
        return stored;
    // Decoding aborts on any character outside Base64 instead of skipping it, so a damaged value
    // fails here.
    const auto decoded = QByteArray::fromBase64Encoding(
        stored.mid(qstrlen(marker)).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const std::optional<QByteArray> key = readKey();
    if (!decoded || !key)
        return {};
    const std::optional<QByteArray> plain = decrypt(*key, *decoded);
    return plain ? QString::fromUtf8(*plain) : QString();
}

std::optional<QByteArray> PasswordProtector::readKey() const
{
    QFile file(m_keyFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than a key is read so that an oversized file is caught: a 40-byte file yields
    // 33 bytes and is rejected.
    const QByteArray key = file.read(keySize + 1);
    if (key.size() != keySize)
        return std::nullopt;
    return key;
}

std::optional<QByteArray> PasswordProtector::readOrCreateKey() const
{
    if (std::optional<QByteArray> key = readKey())
        return key;
    const QFileInfo keyFile(m_keyFilePath);
    // A key file that exists but cannot be read is not replaced, since a new key would leave every
    // value sealed under the old one unopenable.
    if (keyFile.exists() && !keyFile.isReadable())
        return std::nullopt;
    QDir folder = keyFile.absoluteDir();
    if (!folder.exists()) {
        if (!folder.mkpath(QStringLiteral(".")))
            return std::nullopt;
        QFile::setPermissions(folder.absolutePath(), ownerOnly | QFileDevice::ExeOwner);
    }
    const std::optional<QByteArray> key = randomBytes(keySize);
    if (!key)
        return std::nullopt;
    // Written under a private name first, so no other process ever reads half a key.
    const QString partPath = m_keyFilePath + u'.' + QUuid::createUuid().toString(QUuid::Id128);
    QFile part(partPath);
    // NewOnly fails if the name is taken, and the owner-only permissions are applied as the file
    // is created.
    if (!part.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly) || part.write(*key) != keySize
        || !part.flush()) {
        part.remove();
        return std::nullopt;
    }
    part.close();
    // A damaged key file opens nothing any more; replace it.
    if (keyFile.exists())
        QFile::remove(m_keyFilePath);
    // QFile::rename does not overwrite, so this fails when another process put its key in place
    // first; that key is then read and used instead.
    if (!QFile::rename(partPath, m_keyFilePath)) {
        QFile::remove(partPath);
        return readKey();
    }
    return key;
}
