#include "chat_worker.h"

#include "service_client.h"

#include <algorithm>

ChatWorker::ChatWorker(ServiceClient &client, QObject *parent)
    : QObject(parent)
    , m_client(client)
{
}

ChatWorker::~ChatWorker()
{
    StopChatWorker();
}

bool ChatWorker::chatWorkerRunning() const
{
    return m_thread.joinable();
}

void ChatWorker::StartChatWorker()
{
    if (m_stopped || m_thread.joinable())
        return;
    m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
}

void ChatWorker::StopChatWorker()
{
    m_stopped = true;
    if (!m_thread.joinable())
        return;
    m_thread.request_stop();
    // A poll that starts after this is refused at once, so no poll can be missed.
    m_client.stopRealtime();
    m_thread.join();
}

void ChatWorker::run(std::stop_token stop)
{
    std::chrono::milliseconds delay = firstRetryDelay;
    while (!stop.stop_requested()) {
        const ServiceClient::Result result = m_client.PollRealtimeEvents();
        if (stop.stop_requested())
            break;
        // An empty body is a long poll that ran out with nothing to tell, not a chat line; a short
        // pause keeps a service that answers empty at once from being flooded.
        const bool nothingToTell = result.ok && result.body.trimmed().isEmpty();
        if (result.ok && !nothingToTell) {
            delay = firstRetryDelay;
            Q_EMIT replyArrived(result.body);
            continue;
        }
        std::unique_lock lock(m_waitLock);
        m_wake.wait_for(lock, stop, nothingToTell ? firstRetryDelay : delay, [] { return false; });
        if (!nothingToTell)
            delay = std::min(delay * 2, longestRetryDelay);
    }
}
