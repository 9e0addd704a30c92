#pragma once

#include "http_connection.h"

#include <QEventLoop>
#include <QString>
#include <QThreadPool>
#include <memory>
#include <mutex>

// One SyncML POST at a time, on a worker thread while the calling thread keeps the windows
// painting. Each POST has a connection of its own, so no cookie outlives it.
class SyncTransport {
public:
    static constexpr int readTimeoutMs = 20000;
    static constexpr int developerReadTimeoutMs = 500000;
    // The whole transfer, however slowly the server trickles its answer.
    static constexpr int transferDeadlineMs = 60000;

    SyncTransport();
    ~SyncTransport();
    SyncTransport(const SyncTransport &) = delete;
    SyncTransport &operator=(const SyncTransport &) = delete;

    // Certificates trusted besides the system's roots (PEM); empty for none.
    void setExtraCaFile(const QString &path);
    void setKeyPassPhrase(const QString &passPhrase);
    // What the calling thread handles while it waits; user input waits by default.
    void setWaitFlags(QEventLoop::ProcessEventsFlags flags);
    void setTransferDeadlineMs(int milliseconds);
    // How long the server may stay silent, in place of readTimeoutMs.
    void setReadTimeoutMs(int milliseconds);

    HttpConnection::Response post(const QString &url, const QByteArray &body);
    // Ends the POST in progress, from any thread; a later POST runs normally.
    void abort();

private:
    std::shared_ptr<HttpConnection> newConnection() const;

    QString m_extraCaFile;
    QString m_keyPassPhrase;
    QEventLoop::ProcessEventsFlags m_waitFlags = QEventLoop::ExcludeUserInputEvents;
    int m_deadlineMs = transferDeadlineMs;
    int m_readTimeoutMs = readTimeoutMs;
    QThreadPool m_pool;
    std::mutex m_currentLock;
    std::shared_ptr<HttpConnection> m_current;
};
