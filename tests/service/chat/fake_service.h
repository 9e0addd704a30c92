#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
}

// A plain-HTTP stand-in of the service on 127.0.0.1 that records every form it is sent and
// answers as the test says. Polls can be held open until the service goes (bounded in time).
class FakeService
{
public:
    struct Request
    {
        QMap<QString, QString> fields;  // h1..h16 as sent
        std::chrono::steady_clock::time_point at;
    };
    struct Answer
    {
        int status = 200;
        QString body;
        bool hold = false;  // keep the request open, like a poll without events
    };
    // index counts the requests of the same operation, from 0.
    using Responder = std::function<Answer(const Request &request, int index)>;

    static constexpr int maxRequests = 500;
    static constexpr std::chrono::seconds longestHold{20};

    FakeService();
    ~FakeService();

    bool listening() const { return m_port > 0; }
    QString baseUrl() const;
    // Default: "REALTIME" is held, everything else answers an empty page.
    void setResponder(Responder responder);

    QList<Request> requests(const QString &operation = {}) const;
    bool waitForRequests(const QString &operation, int count, std::chrono::milliseconds timeout);
    void clearRequests();

    static QString page(const QString &m, const QString &m2);

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_closing = false;
    Responder m_responder;
    QList<Request> m_requests;
};
