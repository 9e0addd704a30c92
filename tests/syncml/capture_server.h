/*
 * Runs an httplib server on a loopback port in a background thread. A catch-all POST handler
 * records each request under m_lock and answers with the front of the reply queue, popping it only
 * while more than one reply remains. Tests queue replies before the client sends, and requests()
 * returns a copy taken under the lock. With nothing queued, the handler answers with a default
 * Reply: status 200 and an empty body.
 */
#pragma once

#include <httplib.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// A loopback HTTP server that records every POST and answers each with the next reply queued
// (the last one again when the queue runs dry). Lives for one test.
class CaptureServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::multimap<std::string, std::string> headers;
        std::chrono::milliseconds delay { 0 };
    };
    struct Request {
        std::string target; // path and query
        QByteArray body;
        httplib::Headers headers;
        std::string header(const std::string &name) const
        {
            const auto found = headers.find(name);
            return found == headers.end() ? std::string() : found->second;
        }
    };

    // With a certificate and key: HTTPS.
    explicit CaptureServer(const QString &certificate = {}, const QString &key = {})
        : m_server(certificate.isEmpty()
                ? std::make_unique<httplib::Server>()
                : std::make_unique<httplib::SSLServer>(
                    certificate.toLocal8Bit().constData(), key.toLocal8Bit().constData()))
        , m_scheme(certificate.isEmpty() ? "http" : "https")
    {
        m_server->Post(".*", [this](const httplib::Request &request, httplib::Response &response) {
            Reply reply;
            {
                std::lock_guard lock(m_lock);
                std::string target = request.path;
                if (!request.params.empty()) {
                    target += '?';
                    for (const auto &[name, value] : request.params)
                        target += name + '=' + value;
                }
                m_requests.append({ target, QByteArray::fromStdString(request.body), request.headers });
                reply = m_replies.empty() ? Reply() : m_replies.front();
                if (m_replies.size() > 1)
                    m_replies.pop_front();
            }
            // Sleeping outside the lock lets other requests be recorded while a delayed reply
            // waits.
            std::this_thread::sleep_for(reply.delay);
            response.status = reply.status;
            for (const auto &[name, value] : reply.headers)
                response.set_header(name, value);
            // The body is always sent with the SyncML media type.
            response.set_content(reply.body, "application/vnd.syncml+xml");
        });
        // bind_to_any_port picks a free port. Listening then runs on m_thread, and the loop below
        // waits up to about two seconds for is_running, so a test does not connect too early.
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        for (int i = 0; i < 2000 && !m_server->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~CaptureServer()
    {
        // stop makes listen_after_bind return, which lets the thread be joined.
        m_server->stop();
        m_thread.join();
    }

    QString url(const QString &path = QStringLiteral("/sync")) const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(m_scheme).arg(m_port) + path;
    }
    int port() const { return m_port; }

    void queue(Reply reply)
    {
        std::lock_guard lock(m_lock);
        m_replies.push_back(std::move(reply));
    }
    QList<Request> requests()
    {
        std::lock_guard lock(m_lock);
        return m_requests;
    }

private:
    std::unique_ptr<httplib::Server> m_server;
    QString m_scheme;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_lock;
    std::deque<Reply> m_replies;
    QList<Request> m_requests;
};
