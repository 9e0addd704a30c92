/*
 * Runs each SyncML POST on a new HttpConnection in a one-thread pool, while RunWhileWaiting keeps
 * the calling thread handling events with the chosen wait flags. The setters only store values,
 * and newConnection copies them into every connection it makes, so a change applies from the next
 * post. post publishes its connection in m_current under m_currentLock, so abort can reach it from
 * any thread. A single-shot timer also aborts the connection once the whole-transfer deadline
 * passes. The destructor aborts first and then waits for the pool, so no worker is still running
 * when the members go.
 */
#include "sync_transport.h"

#include "developer_mode.h"
#include "run_while_waiting.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
const QByteArray contentType = "application/vnd.syncml+xml";
const QList<QByteArray> headers { "Accept: application/vnd.syncml+xml", "Accept-Charset: utf-8",
    "Content-Encoding: utf-8", "Accept-Language: en", "Cache-Control: private", "Connection: close" };
}

SyncTransport::SyncTransport()
{
    // With one thread, a second post made while one is running waits in the pool's queue.
    m_pool.setMaxThreadCount(1);
}

SyncTransport::~SyncTransport()
{
    abort();
    m_pool.waitForDone();
}

void SyncTransport::setExtraCaFile(const QString &path)
{
    m_extraCaFile = path;
}

void SyncTransport::setKeyPassPhrase(const QString &passPhrase)
{
    m_keyPassPhrase = passPhrase;
}

void SyncTransport::setWaitFlags(QEventLoop::ProcessEventsFlags flags)
{
    m_waitFlags = flags;
}

void SyncTransport::setTransferDeadlineMs(int milliseconds)
{
    m_deadlineMs = milliseconds;
}

void SyncTransport::setReadTimeoutMs(int milliseconds)
{
    m_readTimeoutMs = milliseconds;
}

std::shared_ptr<HttpConnection> SyncTransport::newConnection() const
{
    auto connection = std::make_shared<HttpConnection>();
    // In developer mode, developerReadTimeoutMs (500000 ms) replaces both the read and connect
    // timeouts, and any value given to setReadTimeoutMs is ignored.
    const int timeout = developerMode() ? developerReadTimeoutMs : m_readTimeoutMs;
    connection->setUserAgent(QStringLiteral("Sendalix Contact Manager"));
    connection->setReadTimeoutMs(timeout);
    connection->setConnectTimeoutMs(timeout);
    connection->setExtraCaFile(m_extraCaFile);
    connection->setKeyPassPhrase(m_keyPassPhrase);
    return connection;
}

HttpConnection::Response SyncTransport::post(const QString &url, const QByteArray &body)
{
    const std::shared_ptr<HttpConnection> connection = newConnection();
    {
        std::lock_guard lock(m_currentLock);
        // Published before the transfer starts, so an abort() made during the wait reaches this
        // connection.
        m_current = connection;
    }
    QTimer deadline;
    deadline.setSingleShot(true);
    bool deadlinePassed = false;
    // The lambda holds its own shared_ptr, so the connection is still alive when the deadline
    // aborts it.
    QObject::connect(&deadline, &QTimer::timeout, [connection, &deadlinePassed] {
        deadlinePassed = true;
        connection->abort();
    });
    // Without a QCoreApplication no deadline runs, and only the connection's own timeouts bound
    // the transfer.
    if (QCoreApplication::instance())
        deadline.start(developerMode() ? developerReadTimeoutMs : m_deadlineMs);

    HttpConnection::Response response;
    try {
        RunWhileWaiting(
            m_pool, [&] { response = connection->post(url, body, contentType, headers); }, m_waitFlags);
    } catch (...) {
        // An exception from the worker becomes an ordinary failed response, so callers always get
        // a value back.
        response = HttpConnection::Response();
        response.error = QStringLiteral("transfer failed");
    }
    // Ended by the deadline, not by the user: the server gave no whole answer in time.
    if (deadlinePassed && !response.ok)
        response.failure = HttpConnection::Failure::TimedOut;
    // Cleared under the lock, so a later abort() finds nothing and never touches a finished
    // connection.
    std::lock_guard lock(m_currentLock);
    m_current.reset();
    return response;
}

void SyncTransport::abort()
{
    std::lock_guard lock(m_currentLock);
    if (m_current)
        m_current->abort();
}
