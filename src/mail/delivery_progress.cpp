/*
 * Holds the progress arithmetic and the guarded socket handle that lets a cancel from the window's
 * thread interrupt the delivering thread's blocking wait. Every use of the handle runs under one
 * mutex, so the shutdown and the open or close of a connection cannot interleave.
 */
#include "delivery_progress.h"

#include <algorithm>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace {

void shutDown(qintptr socket)
{
#ifdef _WIN32
    ::shutdown(static_cast<SOCKET>(socket), SD_BOTH);
#else
    ::shutdown(static_cast<int>(socket), SHUT_RDWR);
#endif
}

}

int DeliveryProgress::percent(qint64 attachmentBytes) const
{
    const qint64 done = sent.load();
    const qint64 size = total.load();
    // The encoded message is somewhat larger than its attachments.
    const qint64 whole = size > 0 ? size : std::max<qint64>(1, attachmentBytes * 11 / 10) + 1;
    return int(std::clamp<qint64>(100 * done / whole, 0, 100));
}

void DeliveryProgress::requestCancel()
{
    const std::lock_guard lock(m_connectionMutex);
    cancel = true;
    // Shutting the socket down, rather than closing it, wakes the blocked thread while its
    // descriptor stays its own to close.
    if (m_connection >= 0)
        shutDown(m_connection);
}

void DeliveryProgress::endConnection()
{
    const std::lock_guard lock(m_connectionMutex);
    if (m_connection >= 0)
        shutDown(m_connection);
}

void DeliveryProgress::watchConnection(qintptr socket)
{
    const std::lock_guard lock(m_connectionMutex);
    m_connection = socket;
    // A cancel that came before the socket was watched still reaches it here, whichever side took
    // the lock first.
    if (cancel)
        shutDown(socket);
}

void DeliveryProgress::forgetConnection(qintptr socket)
{
    const std::lock_guard lock(m_connectionMutex);
    // Only the watched socket is cleared, so an old socket cannot wipe a newer one's entry.
    if (m_connection == socket)
        m_connection = -1;
}
