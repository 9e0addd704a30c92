#include "http_connection.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>

namespace {

void initialiseCurlOnce()
{
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)result;
}

// Adds every certificate of a PEM file to the trust store; false when none could be read.
bool addCertificates(X509_STORE *store, const QByteArray &path)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(path.constData(), "r"), &BIO_free);
    if (!bio)
        return false;
    int added = 0;
    while (X509 *certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store, certificate) == 1)
            ++added;
        X509_free(certificate);
    }
    ERR_clear_error();
    return added > 0;
}

}

HttpConnection::HttpConnection()
{
    initialiseCurlOnce();
    m_curl = curl_easy_init();
    // An empty cookie file switches on this handle's own in-memory cookie store.
    curl_easy_setopt(m_curl, CURLOPT_COOKIEFILE, "");
}

HttpConnection::~HttpConnection()
{
    curl_easy_cleanup(m_curl);
}

void HttpConnection::setUserAgent(const QString &userAgent)
{
    std::lock_guard lock(m_settingsLock);
    m_settings.userAgent = userAgent.toUtf8();
}

void HttpConnection::setReadTimeoutMs(int milliseconds)
{
    std::lock_guard lock(m_settingsLock);
    m_settings.readTimeoutMs = milliseconds;
}

void HttpConnection::setConnectTimeoutMs(int milliseconds)
{
    std::lock_guard lock(m_settingsLock);
    m_settings.connectTimeoutMs = milliseconds;
}

void HttpConnection::setExtraCaFile(const QString &path)
{
    std::lock_guard lock(m_settingsLock);
    m_settings.extraCaFile = path.toLocal8Bit();
}

void HttpConnection::setKeyPassPhrase(const QString &passPhrase)
{
    std::lock_guard lock(m_settingsLock);
    m_settings.keyPassPhrase = passPhrase.toUtf8();
}

void HttpConnection::abort()
{
    m_aborted = true;
}

void HttpConnection::resume()
{
    m_aborted = false;
}

HttpConnection::Response HttpConnection::post(const QString &url, const QByteArray &body,
    const QByteArray &contentType, const QList<QByteArray> &extraHeaders)
{
    std::lock_guard lock(m_transfer);
    {
        std::lock_guard settingsLock(m_settingsLock);
        m_inUse = m_settings;
    }
    Response response;
    if (m_aborted || !m_curl) {
        response.error = QStringLiteral("connection stopped");
        return response;
    }

    curl_slist *headers = curl_slist_append(nullptr, ("Content-Type: " + contentType).constData());
    for (const QByteArray &header : extraHeaders)
        headers = curl_slist_append(headers, header.constData());
    // No "Expect: 100-continue" round trip before the body.
    headers = curl_slist_append(headers, "Expect:");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, &curl_slist_free_all);

    const QByteArray address = url.toUtf8();
    m_received.clear();
    CURL *curl = m_curl;
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(
        curl, CURLOPT_USERAGENT, m_inUse.userAgent.isEmpty() ? nullptr : m_inUse.userAgent.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // The extra certificates are added per connection, so the store must not be shared.
    curl_easy_setopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &HttpConnection::sslContextCallback);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, this);
    curl_easy_setopt(curl, CURLOPT_KEYPASSWD,
        m_inUse.keyPassPhrase.isEmpty() ? nullptr : m_inUse.keyPassPhrase.constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_inUse.connectTimeoutMs));
    // A reply that stays silent for the read time-out ends the transfer.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, m_inUse.readTimeoutMs > 0 ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>((m_inUse.readTimeoutMs + 999) / 1000));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpConnection::writeCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &HttpConnection::progressCallback);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);

    const CURLcode result = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    const char *type = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        response.contentType = QString::fromLatin1(type);
    if (result != CURLE_OK)
        response.error = QString::fromUtf8(curl_easy_strerror(result));
    else if (response.status < 200 || response.status > 299)
        response.error = QStringLiteral("HTTP status %1").arg(response.status);
    else
        response.ok = true;
    if (response.ok)
        response.body = m_received;
    m_received.clear();
    return response;
}

int HttpConnection::progressCallback(void *self, long long, long long, long long, long long)
{
    return static_cast<HttpConnection *>(self)->m_aborted ? 1 : 0;
}

int HttpConnection::sslContextCallback(CURL *, void *sslContext, void *self)
{
    const QByteArray &extra = static_cast<HttpConnection *>(self)->m_inUse.extraCaFile;
    if (!extra.isEmpty())
        addCertificates(SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslContext)), extra);
    return CURLE_OK;
}

size_t HttpConnection::writeCallback(char *data, size_t size, size_t count, void *self)
{
    auto *connection = static_cast<HttpConnection *>(self);
    const size_t bytes = size * count;
    if (connection->m_aborted)
        return 0;
    connection->m_received.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}
