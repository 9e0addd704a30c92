#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <mutex>

typedef void CURL;
typedef void CURLM;

// One HTTP client connection: its own curl handle, its own cookie store (kept until the object
// goes), no redirects, TLS verified against the system roots plus an optional extra CA file.
// One transfer at a time; a second caller waits for the first to end. Every transfer is bounded
// in time and in size. A request that may be repeated goes over a kept-alive connection, and is
// sent once more on a fresh one when that connection turns out dead before any reply byte arrived.
// A request that must not be repeated always takes a fresh connection and is sent once: a
// server that read it whole and closed without a reply may have acted on it.
class HttpConnection {
public:
    static constexpr qint64 defaultMaxReplyBytes = 4 * 1024 * 1024;
    static constexpr int defaultMaxIdleSeconds = 4;
    static constexpr int defaultTransferTimeoutMs = 60000;

    // Why a transfer gave no usable reply, so that callers can tell the user what to fix.
    enum class Failure {
        None, // a 2xx reply arrived whole
        Stopped, // abort() ended it
        NameNotFound, // the host name did not resolve
        Refused, // nothing listens at the address, or it cannot be reached
        Certificate, // TLS failed: the server's certificate is untrusted, expired or for another host
        TimedOut, // the whole-transfer deadline or the read time-out ran out
        TooLarge, // the reply passed the size cap
        Connection, // the connection broke or the server sent nothing usable
        HttpStatus, // a reply arrived with a status outside 2xx
    };

    struct Response {
        bool ok = false; // a 2xx reply arrived whole
        Failure failure = Failure::None;
        long status = 0; // the HTTP status, 0 when none arrived
        QByteArray body;
        QString contentType;
        QString error; // why it failed, for diagnostics only
        bool timedOut = false; // the whole-transfer deadline or the read time-out ran out
        bool tooLarge = false; // the reply passed the size cap
        // The request went out whole but no reply came: the server may have acted on it.
        bool maybeDelivered = false;
    };

    // Whether a request may be sent twice: a read or a poll may, an order (a message) may not.
    // The HTTP layer would itself send a request again over a dead kept-alive connection, so an
    // order never uses one.
    enum class Repeat { Harmful, Harmless };

    HttpConnection();
    ~HttpConnection();
    HttpConnection(const HttpConnection &) = delete;
    HttpConnection &operator=(const HttpConnection &) = delete;

    // Empty: the HTTP layer's own default.
    void setUserAgent(const QString &userAgent);
    // Time the reply may stay silent; 0 waits without limit.
    void setReadTimeoutMs(int milliseconds);
    void setConnectTimeoutMs(int milliseconds);
    // Whole transfer, connecting included, retry included; there is always one (0 or less: the
    // default).
    void setTransferTimeoutMs(int milliseconds);
    // Headers and body together; a longer reply fails the transfer (0 or less: the default).
    void setMaxReplyBytes(qint64 bytes);
    // A kept-alive connection idle for longer is not reused; keep it below the server's keep-alive.
    void setMaxIdleSeconds(int seconds);
    // Certificates trusted besides the system's roots (PEM file); empty for none.
    void setExtraCaFile(const QString &path);
    // Supplied when the TLS layer asks for a private-key pass phrase.
    void setKeyPassPhrase(const QString &passPhrase);

    Response post(const QString &url, const QByteArray &body, const QByteArray &contentType,
        const QList<QByteArray> &extraHeaders = {}, Repeat repeat = Repeat::Harmful);

    // Thread-safe: ends the transfer in progress at once and refuses later ones until resume().
    void abort();
    void resume();

private:
    struct Settings {
        QByteArray userAgent;
        QByteArray extraCaFile;
        QByteArray keyPassPhrase;
        int readTimeoutMs = 0;
        int connectTimeoutMs = 0;
        int transferTimeoutMs = defaultTransferTimeoutMs;
        qint64 maxReplyBytes = defaultMaxReplyBytes;
        int maxIdleSeconds = defaultMaxIdleSeconds;
    };
    struct Attempt {
        int result = 0; // CURLcode
        bool reusedConnection = false;
        bool replyStarted = false;
        bool requestWritten = false; // every byte of the body left
    };

    static int sslContextCallback(CURL *, void *sslContext, void *self);
    static size_t writeCallback(char *data, size_t size, size_t count, void *self);
    static size_t headerCallback(char *data, size_t size, size_t count, void *self);

    Attempt perform(long timeoutMs, qint64 bodyBytes);
    bool accept(size_t bytes);

    std::mutex m_transfer; // held for a whole transfer
    std::mutex m_settingsLock; // held only to read or change m_settings
    Settings m_settings;
    Settings m_inUse; // the copy the transfer in progress works with
    CURL *m_curl = nullptr;
    CURLM *m_multi = nullptr;
    std::atomic_bool m_aborted { false };
    QByteArray m_received;
    qint64 m_replyBytes = 0; // headers and body of the current attempt
    bool m_tooLarge = false;
};
