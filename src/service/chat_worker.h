#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

class ServiceClient;

// The chat poll loop on a thread of its own. It repeats the client's real-time poll, which has
// its own connection and cookies and reads the user name, password and language from a copy the
// user-interface thread hands over. Every reply leaves through replyArrived, in order.
class ChatWorker : public QObject
{
    Q_OBJECT
public:
    // After a failed poll the next one waits, so an unreachable service costs no processor time.
    static constexpr std::chrono::milliseconds firstRetryDelay{1000};
    static constexpr std::chrono::milliseconds longestRetryDelay{30000};

    // The client must outlive the worker.
    explicit ChatWorker(ServiceClient &client, QObject *parent = nullptr);
    ~ChatWorker() override;

    bool chatWorkerRunning() const;
    // Starts the loop unless it runs already or was stopped.
    void StartChatWorker();
    // For good (at shutdown): ends the poll in progress or the wait after a failure, and joins
    // the thread. The client's real-time connection refuses polls from then on.
    void StopChatWorker();

Q_SIGNALS:
    // Emitted on the worker thread; a queued connection hands the replies over in order.
    void replyArrived(const QString &reply);

private:
    void run(std::stop_token stop);

    ServiceClient &m_client;
    std::jthread m_thread;
    std::mutex m_waitLock;
    std::condition_variable_any m_wake;
    bool m_stopped = false;
};
