/*
 * Runs an httplib server on a loopback port in a background thread and answers POSTs to the
 * service page path. Each POST is recorded under a mutex and gets the status, the optional
 * Location and Set-Cookie headers, and the body held in the public fields. The constructor binds
 * to a free port, starts listening on its own thread, and waits briefly for the server to report
 * running; the destructor stops it and joins. Tests read the recorded requests as copies taken
 * under the same lock.
 */
#pragma once

#include <httplib.h>

#include <QByteArray>
#include <QList>
#include <mutex>
#include <string>
#include <thread>

// A plain-HTTP loopback server that records every request to the service page and answers
// with a fixed reply. Lives for one test.
class CaptureServer {
public:
    struct Request {
        QByteArray body;
        std::string accept;
        std::string userAgent;
        std::string contentType;
        std::string cookie;
    };

    CaptureServer()
    {
        m_server.Post(
            "/dllFunctionAsp.html", [this](const httplib::Request &request, httplib::Response &response) {
                // The handler runs on the server thread, so the lock keeps it from racing
                // requests() and lastBody() on the test thread.
                std::lock_guard lock(m_lock);
                m_requests << Request { QByteArray::fromStdString(request.body),
                    request.get_header_value("Accept"), request.get_header_value("User-Agent"),
                    request.get_header_value("Content-Type"), request.get_header_value("Cookie") };
                // The reply fields are read when each request arrives, so setting them before a
                // request changes only that request and later ones.
                response.status = status;
                if (!location.empty())
                    response.set_header("Location", location);
                if (!setCookie.empty())
                    response.set_header("Set-Cookie", setCookie);
                response.set_content(reply, "text/html");
            });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // The wait is bounded at 2000 sleeps of one millisecond; if the server is still not
        // running, the constructor returns anyway.
        for (int i = 0; i < 2000 && !m_server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~CaptureServer()
    {
        // stop() has to come first, because the listening thread blocks in listen_after_bind until
        // the server stops, and join would otherwise never return.
        m_server.stop();
        m_thread.join();
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    QList<Request> requests()
    {
        std::lock_guard lock(m_lock);
        // Returns a copy, so callers can walk the list without holding the lock.
        return m_requests;
    }
    QByteArray lastBody()
    {
        std::lock_guard lock(m_lock);
        return m_requests.isEmpty() ? QByteArray() : m_requests.last().body;
    }

    // What the next replies carry; set before the request.
    int status = 200;
    std::string reply = "m=\"OK\" m2=\"fine\" s=\"\"";
    std::string location;
    std::string setCookie;

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_lock;
    QList<Request> m_requests;
};
