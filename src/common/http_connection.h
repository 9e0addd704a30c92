#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <mutex>

typedef void CURL;

// One HTTP client connection: its own curl handle, its own cookie store (kept until the object
// goes), no redirects, TLS verified against the system roots plus an optional extra CA file.
// One transfer at a time; a second caller waits for the first to end.
class HttpConnection {
public:
    struct Response {
        bool ok = false; // a 2xx reply arrived whole
        long status = 0; // the HTTP status, 0 when none arrived
        QByteArray body;
        QString contentType;
        QString error; // why it failed, for diagnostics only
    };

    HttpConnection();
    ~HttpConnection();
    HttpConnection(const HttpConnection &) = delete;
    HttpConnection &operator=(const HttpConnection &) = delete;

    // Empty: the HTTP layer's own default.
    void setUserAgent(const QString &userAgent);
    // Time the reply may stay silent; 0 waits without limit.
    void setReadTimeoutMs(int milliseconds);
    void setConnectTimeoutMs(int milliseconds);
    // Certificates trusted besides the system's roots (PEM file); empty for none.
    void setExtraCaFile(const QString &path);
    // Supplied when the TLS layer asks for a private-key pass phrase.
    void setKeyPassPhrase(const QString &passPhrase);

    Response post(const QString &url, const QByteArray &body, const QByteArray &contentType,
        const QList<QByteArray> &extraHeaders = {});

    // Thread-safe: ends the transfer in progress and refuses later ones until resume().
    void abort();
    void resume();

private:
    static int progressCallback(void *self, long long, long long, long long, long long);
    static int sslContextCallback(CURL *, void *sslContext, void *self);
    static size_t writeCallback(char *data, size_t size, size_t count, void *self);

    struct Settings {
        QByteArray userAgent;
        QByteArray extraCaFile;
        QByteArray keyPassPhrase;
        int readTimeoutMs = 0;
        int connectTimeoutMs = 0;
    };

    std::mutex m_transfer; // held for a whole transfer
    std::mutex m_settingsLock; // held only to read or change m_settings
    Settings m_settings;
    Settings m_inUse; // the copy the transfer in progress works with
    CURL *m_curl = nullptr;
    std::atomic_bool m_aborted { false };
    QByteArray m_received;
};
