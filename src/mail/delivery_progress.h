#pragma once

#include <QtGlobal>
#include <atomic>
#include <mutex>

// Shared between the delivering thread and the window's thread: what has been sent of the
// current attempt and whether the user asked to stop.
struct DeliveryProgress {
    std::atomic<qint64> sent { 0 };
    std::atomic<qint64> total { 0 }; // 0 while the transfer's size is not known
    std::atomic<bool> cancel { false };

    // 0 to 100; without a known size, estimated from the attachments' size.
    int percent(qint64 attachmentBytes) const;

    // Sets the cancel flag and shuts the open connection down, so that no wait for a server's
    // answer outlasts the request.
    void requestCancel();
    // Shuts the open connection down without a cancel: once the exchange is over, nothing more
    // is waited for on it (a server that does not answer QUIT).
    void endConnection();

    // The delivering thread's connection while it is open (a socket descriptor). A connection
    // watched after a cancel is shut down at once.
    void watchConnection(qintptr socket);
    // Called before the socket is closed, so a cancel never reaches a descriptor reused since.
    void forgetConnection(qintptr socket);

private:
    std::mutex m_connectionMutex;
    qintptr m_connection = -1;
};
