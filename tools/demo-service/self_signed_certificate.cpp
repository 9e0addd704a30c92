#include "self_signed_certificate.h"

#include <QDir>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>

namespace {

// A unique_ptr whose deleter is a lambda calling the given OpenSSL free function. Every object
// made below is freed on each return path of ensure.
template <typename T, void (*Free)(T *)> using Owned = std::unique_ptr<T, decltype([](T *p) { Free(p); })>;

bool addExtension(X509 *certificate, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is both issuer and subject, and no configuration database is used. A "hash"
    // subject key identifier is taken from the certificate's own public key.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    Owned<X509_EXTENSION, X509_EXTENSION_free> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    // A value that OpenSSL cannot parse gives a null extension and so false, without adding
    // anything.
    return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

bool writePem(const QString &path, bool privateFile, const std::function<bool(BIO *)> &write)
{
    // The PEM text is produced in memory first, so an OpenSSL failure returns false before any
    // file is opened.
    Owned<BIO, BIO_free_all> bio(BIO_new(BIO_s_mem()));
    if (!bio || !write(bio.get()))
        return false;
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The key file is limited to owner read and write right after opening, before any key bytes
    // are written.
    if (privateFile)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Success needs every rendered byte written. A short write gives false.
    return file.write(data, size) == size;
}

}

bool SelfSignedCertificate::ensure(const QString &folder, SelfSignedCertificate *result, QString *error)
{
    const QDir dir(folder);
    // Both paths are filled in before anything else, so the caller has them on every return,
    // whether early, failed or successful.
    result->certificatePath = dir.filePath(QStringLiteral("certificate.pem"));
    result->keyPath = dir.filePath(QStringLiteral("private-key.pem"));
    // Existing files are taken as they are, with no check of content or expiry. If only one of the
    // two exists, both are made anew.
    if (QFile::exists(result->certificatePath) && QFile::exists(result->keyPath))
        return true;

    Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
    Owned<X509, X509_free> certificate(X509_new());
    if (!key || !certificate) {
        *error = QStringLiteral("cannot create a key");
        return false;
    }
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit of the first of the 16 random bytes keeps the serial a positive DER
    // INTEGER.
    serial[0] &= 0x7F;
    Owned<BIGNUM, BN_free> serialNumber(BN_bin2bn(serial, sizeof serial, nullptr));
    // Version value 2 is the X.509 v3 format, which the extensions below require.
    X509_set_version(certificate.get(), 2);
    BN_to_ASN1_INTEGER(serialNumber.get(), X509_get_serialNumber(certificate.get()));
    // Validity starts one hour in the past, so a client whose clock is slightly behind still
    // accepts the certificate. It ends 10 × 365 days ahead.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 10L * 365 * 24 * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME *name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(
        name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Sendalix demo service"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
    // Making the issuer the same name as the subject is what makes the certificate self-signed.
    X509_set_issuer_name(certificate.get(), name);
    // The chain stops at the first extension that fails. The subject key identifier needs the
    // public key, which was set above.
    const bool extended = addExtension(certificate.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost")
        && addExtension(certificate.get(), NID_basic_constraints, "critical,CA:FALSE")
        && addExtension(certificate.get(), NID_key_usage, "critical,digitalSignature")
        && addExtension(certificate.get(), NID_ext_key_usage, "serverAuth")
        && addExtension(certificate.get(), NID_subject_key_identifier, "hash");
    if (!extended || X509_sign(certificate.get(), key.get(), EVP_sha256()) <= 0) {
        *error = QStringLiteral("cannot sign the certificate");
        return false;
    }
    // The result is not checked. If the folder cannot be made, the writes below fail and report
    // the error.
    QDir().mkpath(folder);
    // The key is written first, and the certificate only if that succeeds. A key left without its
    // certificate makes the next call regenerate both.
    const bool written = writePem(result->keyPath, true, [&](BIO *bio) {
        return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    }) && writePem(result->certificatePath, false, [&](BIO *bio) {
        return PEM_write_bio_X509(bio, certificate.get()) == 1;
    });
    if (!written)
        *error = QStringLiteral("cannot write the certificate into %1").arg(folder);
    return written;
}
