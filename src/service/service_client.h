#pragma once

#include "http_connection.h"
#include "service_form.h"

#include <QString>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <mutex>

// The common request routine of the service and the real-time poll, over two connections with
// their own cookies. Requests block their caller: the transfer runs on a worker thread while the
// calling thread waits in a local event loop that lets windows repaint; user input that arrives
// meanwhile is dropped, so no click made during a request runs after it.
class ServiceClient {
public:
    struct Result {
        bool ok = false; // a reply arrived
        QString body; // read as Windows-1252
        QString contentType;
        HttpConnection::Failure failure = HttpConnection::Failure::None;
        // The request went out whole and no answer came: the service may have acted on it.
        bool maybeDelivered = false;
    };

    // Connecting and reading together, retry included.
    static constexpr int requestTimeoutMs = 10000;
    static constexpr int requestReadTimeoutMs = 10000;
    static constexpr int connectTimeoutMs = 15000;
    // Far beyond the service's own poll wait, so only a hung service reaches it.
    static constexpr int pollTimeoutMs = 90000;
    static inline const QString connectionFailedMessage
        = QStringLiteral("Connection to Sendalix server failed.  Check your internet connection.");
    static inline const QString certificateFailedMessage = QStringLiteral(
        "Connection to Sendalix server failed: its certificate is not trusted. Check the date of this "
        "computer and the server address.");
    static inline const QString serviceFailedMessage
        = QStringLiteral("The Sendalix server gave no valid answer. Try again later.");
    static inline const QString noAnswerInTimeMessage = QStringLiteral(
        "The Sendalix server did not answer in time. Check your internet connection or try again later.");
    static inline const QString maybeSentMessage
        = QStringLiteral("The service may have sent this message; check before sending it again");
    // What the user is told about a failed request (English; shown translated).
    static QString failureMessage(const Result &result, const QString &operation);

    ServiceClient();
    ~ServiceClient();
    ServiceClient(const ServiceClient &) = delete;
    ServiceClient &operator=(const ServiceClient &) = delete;

    // The name of the interface language ("English", "Portuguese"), read on the user-interface
    // thread; the process-wide language state unless replaced.
    void setLanguageProvider(std::function<QString()> provider);
    // Shows or hides the wait cursor around a request.
    void setBusyHandler(std::function<void(bool busy)> handler);
    // What the next polls send; the user-interface thread hands it over whenever it changes.
    void setPollCredentials(const QString &user, const QString &password);

    // Never throws. On failure shows why once (not for "REALTIME"): the internet, the server's
    // certificate or the service; for a message that may have gone, that it may have gone. Only
    // requests that change nothing are ever sent twice.
    Result SendServiceRequest(const QString &operation, const ServiceArgs &args = {});
    // One long poll for chat events; silent. Safe from any one worker thread.
    Result PollRealtimeEvents();
    // Ends a poll in progress and refuses further ones (at shutdown).
    void stopRealtime();
    // The program closes: ends the request and the poll in progress at once and refuses later
    // ones, without a message.
    void shutdown();

    QString currentLanguage() const;

private:
    struct PollIdentity {
        QString user;
        QString password;
        QString language;
        QString url;
        QString extraCaFile;
        QString passPhrase;
    };

    void refreshPollIdentity();
    static QString requestUrl();
    static Result toResult(const HttpConnection::Response &response);
    HttpConnection::Response postWhileWaiting(
        const QString &url, const QByteArray &body, HttpConnection::Repeat repeat);

    HttpConnection m_request;
    HttpConnection m_realtime;
    QThreadPool m_transfers;
    std::function<QString()> m_language;
    std::function<void(bool)> m_busy;
    mutable std::mutex m_pollLock;
    PollIdentity m_poll;
    int m_languageListener = 0;
    std::atomic_bool m_shutDown { false };
};
