/*
 * Sends HTTP POST requests through one libcurl easy handle driven by a private multi handle, so a
 * transfer can be interrupted without waiting for the network. Setters store options under a
 * settings lock; post copies them into m_inUse at the start of each transfer, so a change made
 * mid-transfer applies from the next one. post configures the handle, runs perform once or, for a
 * broken reused connection, twice, then turns libcurl's result, the HTTP status and the byte count
 * into a Response. The write and header callbacks count reply bytes through accept, which stops
 * the transfer once the limit is passed or abort is called.
 */
#include "http_connection.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

void initialiseCurlOnce()
{
    // The static's one-time initialisation makes curl_global_init run once, at the first
    // connection's construction; its result is not checked.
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
    // Reads certificates until the first one that fails to parse; each is freed after being added,
    // since the store keeps its own reference.
    while (X509 *certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store, certificate) == 1)
            ++added;
        X509_free(certificate);
    }
    // The final failed read leaves an end-of-file error queued; clearing it keeps later OpenSSL
    // calls on this thread from reporting it.
    ERR_clear_error();
    return added > 0;
}

// Groups libcurl result codes into the program's failure kinds; any code not listed, such as a
// send or receive error, counts as Connection.
HttpConnection::Failure failureOf(CURLcode result)
{
    using Failure = HttpConnection::Failure;
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return Failure::NameNotFound;
    case CURLE_COULDNT_CONNECT:
        return Failure::Refused;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return Failure::Certificate;
    case CURLE_OPERATION_TIMEDOUT:
        return Failure::TimedOut;
    case CURLE_FILESIZE_EXCEEDED:
        return Failure::TooLarge;
    case CURLE_ABORTED_BY_CALLBACK:
        return Failure::Stopped;
    default:
        return Failure::Connection;
    }
}

}

HttpConnection::HttpConnection()
{
    initialiseCurlOnce();
    // Neither handle is checked here; post reports Stopped when either is null.
    m_curl = curl_easy_init();
    m_multi = curl_multi_init();
    // An empty cookie file switches on this handle's own in-memory cookie store.
    curl_easy_setopt(m_curl, CURLOPT_COOKIEFILE, "");
}

HttpConnection::~HttpConnection()
{
    // perform removes the easy handle from the multi handle after every attempt that attached it,
    // so no transfer is attached when both are cleaned up.
    curl_easy_cleanup(m_curl);
    curl_multi_cleanup(m_multi);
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

void HttpConnection::setTransferTimeoutMs(int milliseconds)
{
    std::lock_guard lock(m_settingsLock);
    // Zero or negative restores the default: remainingMs subtracts elapsed time from this total,
    // so a zero total would leave each attempt only one millisecond.
    m_settings.transferTimeoutMs = milliseconds > 0 ? milliseconds : defaultTransferTimeoutMs;
}

void HttpConnection::setMaxReplyBytes(qint64 bytes)
{
    std::lock_guard lock(m_settingsLock);
    // Zero or negative restores the default rather than making every reply too large, since accept
    // flags any byte count above the limit.
    m_settings.maxReplyBytes = bytes > 0 ? bytes : defaultMaxReplyBytes;
}

void HttpConnection::setMaxIdleSeconds(int seconds)
{
    std::lock_guard lock(m_settingsLock);
    m_settings.maxIdleSeconds = seconds;
}

void HttpConnection::setExtraCaFile(const QString &path)
{
    std::lock_guard lock(m_settingsLock);
    // Kept in the local 8-bit encoding because BIO_new_file takes a file-system path.
    m_settings.extraCaFile = path.toLocal8Bit();
}

void HttpConnection::setKeyPassPhrase(const QString &passPhrase)
{
    std::lock_guard lock(m_settingsLock);
    m_settings.keyPassPhrase = passPhrase.toUtf8();
}

void HttpConnection::abort()
{
    // Sets the flag and wakes curl_multi_poll, so a running perform notices it on its next loop
    // turn instead of after the one-second poll. The flag stays set, making every later post fail
    // as Stopped, until resume clears it.
    m_aborted = true;
    if (m_multi)
        curl_multi_wakeup(m_multi);
}

void HttpConnection::resume()
{
    m_aborted = false;
}

HttpConnection::Response HttpConnection::post(const QString &url, const QByteArray &body,
    const QByteArray &contentType, const QList<QByteArray> &extraHeaders, Repeat repeat)
{
    // m_transfer lets only one post use the handle at a time; the settings are copied under their
    // own lock, so setters do not wait for a transfer.
    std::lock_guard lock(m_transfer);
    {
        std::lock_guard settingsLock(m_settingsLock);
        m_inUse = m_settings;
    }
    Response response;
    // Checked before anything is sent, so a stopped connection fails at once without contacting
    // the service.
    if (m_aborted || !m_curl || !m_multi) {
        response.error = QStringLiteral("connection stopped");
        response.failure = Failure::Stopped;
        return response;
    }
    const auto started = std::chrono::steady_clock::now();

    // Content-Type comes first; the extra headers follow in the given order, each passed as a
    // complete header line.
    curl_slist *headers = curl_slist_append(nullptr, ("Content-Type: " + contentType).constData());
    for (const QByteArray &header : extraHeaders)
        headers = curl_slist_append(headers, header.constData());
    // No "Expect: 100-continue" round trip before the body.
    headers = curl_slist_append(headers, "Expect:");
    // Owns the list so it is freed on every return; the handle is detached from it further down
    // before that happens.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, &curl_slist_free_all);

    const QByteArray address = url.toUtf8();
    CURL *curl = m_curl;
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    // Only http and https may be used, whatever scheme the URL names.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // POSTFIELDS does not copy the body, so it must stay alive for the whole transfer, which it
    // does as post's argument.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList.get());
    // Redirects are not followed, so a 301 reply is reported as an HTTP status failure.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(
        curl, CURLOPT_USERAGENT, m_inUse.userAgent.isEmpty() ? nullptr : m_inUse.userAgent.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // The extra certificates are added per connection, so the store must not be shared.
    curl_easy_setopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    // libcurl passes this object back through SSL_CTX_DATA, and the callback reads the extra file
    // from m_inUse.
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &HttpConnection::sslContextCallback);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, this);
    // An empty pass phrase passes null, so libcurl is given none.
    curl_easy_setopt(curl, CURLOPT_KEYPASSWD,
        m_inUse.keyPassPhrase.isEmpty() ? nullptr : m_inUse.keyPassPhrase.constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_inUse.connectTimeoutMs));
    // A reply that stays silent for the read time-out ends the transfer.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, m_inUse.readTimeoutMs > 0 ? 1L : 0L);
    // Rounded up to whole seconds: 2500 ms becomes 3 s and 1 ms becomes 1 s; with a zero read
    // time-out the limit of 0 bytes per second switches the check off.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>((m_inUse.readTimeoutMs + 999) / 1000));
    // Kept connections idle longer than this are not reused but opened afresh.
    curl_easy_setopt(curl, CURLOPT_MAXAGE_CONN, static_cast<long>(m_inUse.maxIdleSeconds));
    // libcurl refuses a reply whose announced length already exceeds the limit; accept catches the
    // rest by counting bytes as they arrive.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_inUse.maxReplyBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpConnection::writeCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &HttpConnection::headerCallback);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    const bool harmless = repeat == Repeat::Harmless;
    // Requests not marked Harmless always open a fresh connection and so are never retried below;
    // Harmless ones may reuse a kept connection and get at most one retry.
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, harmless ? 0L : 1L);

    // Each attempt gets what is left of one overall budget, never below 1 ms, since a zero
    // TIMEOUT_MS would mean no limit: with 30000 ms allowed and 12000 ms spent on the first
    // attempt, the retry gets 18000 ms.
    const auto remainingMs = [&]() -> long {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        return std::max(1L, static_cast<long>(m_inUse.transferTimeoutMs - spent.count()));
    };
    Attempt attempt = perform(remainingMs(), body.size());
    const bool staleConnection = attempt.result == CURLE_SEND_ERROR || attempt.result == CURLE_RECV_ERROR
        || attempt.result == CURLE_GOT_NOTHING;
    // The retry happens once, only when a reused connection broke before any reply byte arrived
    // and no stop was requested, and it is forced onto a new connection.
    if (harmless && staleConnection && attempt.reusedConnection && !attempt.replyStarted && !m_aborted) {
        curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
        attempt = perform(remainingMs(), body.size());
    }
    // Cleared after the transfer; each post sets it again from its Repeat argument.
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 0L);

    // Detached before headerList is freed at return, so the handle never keeps a pointer to the
    // freed list.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    // The status is 0 when no reply arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    const char *type = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        response.contentType = QString::fromLatin1(type);
    const auto result = static_cast<CURLcode>(attempt.result);
    // m_tooLarge covers limits hit by accept, which libcurl reports as a write error;
    // CURLE_FILESIZE_EXCEEDED covers libcurl's own size check.
    response.tooLarge = m_tooLarge || result == CURLE_FILESIZE_EXCEEDED;
    response.timedOut = result == CURLE_OPERATION_TIMEDOUT;
    // The error text follows a precedence: size limit, then libcurl failure, then a status outside
    // 200-299; ok is set only for a completed transfer with a 2xx status.
    if (response.tooLarge)
        response.error = QStringLiteral("reply larger than %1 bytes").arg(m_inUse.maxReplyBytes);
    else if (result != CURLE_OK)
        response.error = QString::fromUtf8(curl_easy_strerror(result));
    else if (response.status < 200 || response.status > 299)
        response.error = QStringLiteral("HTTP status %1").arg(response.status);
    else
        response.ok = true;
    // Example: an abort during the transfer makes perform return CURLE_ABORTED_BY_CALLBACK and
    // gives Stopped; an abort arriving after a successful transfer leaves result OK and the
    // response stands; a size overrun wins over both.
    response.failure = response.tooLarge ? Failure::TooLarge
        : m_aborted && result != CURLE_OK ? Failure::Stopped
        : result != CURLE_OK            ? failureOf(result)
        : response.ok                   ? Failure::None
                                        : Failure::HttpStatus;
    // Refused, unresolved or untrusted: nothing reached the service. An error status is its answer.
    response.maybeDelivered = attempt.requestWritten
        && (response.failure == Failure::TimedOut || response.failure == Failure::Connection
            || response.failure == Failure::Stopped || response.failure == Failure::TooLarge);
    // The body is handed out only on success; the bytes of a failure reply are dropped.
    if (response.ok)
        response.body = m_received;
    // Empties the buffer so a reply's bytes are not held until the next post.
    m_received = QByteArray();
    return response;
}

// Runs one transfer on the multi handle, looping perform and poll until libcurl reports it done,
// nothing runs, or abort is seen; then reads from the handle whether the connection was reused,
// whether reply bytes arrived and whether the whole body went out.
HttpConnection::Attempt HttpConnection::perform(long timeoutMs, qint64 bodyBytes)
{
    // Reset per attempt, so a retry starts with empty reply state and a fresh byte count.
    m_received.clear();
    m_replyBytes = 0;
    m_tooLarge = false;
    // TIMEOUT_MS caps the whole attempt, connecting included.
    curl_easy_setopt(m_curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    Attempt attempt;
    attempt.result = CURLE_OK;
    if (curl_multi_add_handle(m_multi, m_curl) != CURLM_OK) {
        attempt.result = CURLE_FAILED_INIT;
        return attempt;
    }
    for (;;) {
        int running = 0;
        if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
            attempt.result = CURLE_FAILED_INIT;
            break;
        }
        bool done = false;
        int left = 0;
        // Drains every queued message; only a DONE message carries the transfer's result.
        while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg == CURLMSG_DONE) {
                attempt.result = message->data.result;
                done = true;
            }
        }
        if (done || running == 0)
            break;
        // abort() wakes the poll, so a stop never waits for the network.
        if (m_aborted) {
            // Reported like a callback abort, so post maps it to Stopped.
            attempt.result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // Waits up to one second for socket activity, or for the wakeup from abort, before the
        // next round.
        curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
    }
    long connects = 0;
    curl_easy_getinfo(m_curl, CURLINFO_NUM_CONNECTS, &connects);
    // No new connection made during the attempt means an existing one was reused.
    attempt.reusedConnection = connects == 0;
    attempt.replyStarted = m_replyBytes > 0;
    curl_off_t uploaded = 0;
    curl_easy_getinfo(m_curl, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    // An empty body counts as written even when nothing was sent, since 0 >= 0.
    attempt.requestWritten = uploaded >= bodyBytes;
    // Leaving mid-transfer closes the connection instead of keeping it for reuse.
    curl_multi_remove_handle(m_multi, m_curl);
    return attempt;
}

// Counts header and body bytes alike against maxReplyBytes; false makes the calling callback
// return 0, which libcurl treats as a failed write that ends the transfer. Example: with a
// 1000-byte limit, 600 header bytes then 500 body bytes reach 1100 and stop it.
bool HttpConnection::accept(size_t bytes)
{
    m_replyBytes += static_cast<qint64>(bytes);
    if (m_replyBytes > m_inUse.maxReplyBytes)
        m_tooLarge = true;
    return !m_tooLarge && !m_aborted;
}

// Called by libcurl for each new TLS context, before the handshake; a file that cannot be read is
// ignored, leaving the default trust store.
int HttpConnection::sslContextCallback(CURL *, void *sslContext, void *self)
{
    const QByteArray &extra = static_cast<HttpConnection *>(self)->m_inUse.extraCaFile;
    if (!extra.isEmpty())
        addCertificates(SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslContext)), extra);
    return CURLE_OK;
}

// The callbacks run inside C code: nothing may be thrown from them; returning a short count
// fails the transfer instead.
size_t HttpConnection::writeCallback(char *data, size_t size, size_t count, void *self)
{
    auto *connection = static_cast<HttpConnection *>(self);
    const size_t bytes = size * count;
    try {
        // Refused bytes are not appended, so m_received never holds more than the limit.
        if (!connection->accept(bytes))
            return 0;
        connection->m_received.append(data, static_cast<qsizetype>(bytes));
        return bytes;
    } catch (...) {
        return 0;
    }
}

size_t HttpConnection::headerCallback(char *, size_t size, size_t count, void *self)
{
    // Header lines count toward the same limit as the body but are not stored.
    const size_t bytes = size * count;
    return static_cast<HttpConnection *>(self)->accept(bytes) ? bytes : 0;
}
