#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// A small HTTPS server on an event loop: connections wait without holding a thread, so a request
// whose answer comes later (a long poll) costs only its memory. Every request is bounded in
// header size, body size (chunked or not) and time; a route is one handler per method and path.
class HttpServer {
public:
    struct Limits {
        size_t headerBytes = 16 * 1024;
        size_t bodyBytes = 64 * 1024;
        std::chrono::milliseconds requestTimeout { 10000 }; // handshake, reading a request, writing a reply
        std::chrono::milliseconds keepAlive { 5000 }; // idle time before the next request
        int maxConnections = 800;
        // One client address may hold no more, so it cannot crowd the others out.
        int maxConnectionsPerAddress = 100;
    };
    struct Request {
        std::string method;
        std::string path;
        QByteArray query; // after "?", still percent-encoded
        QByteArray body;
    };
    struct Reply {
        int status = 200;
        std::string contentType = "text/plain; charset=utf-8";
        QByteArray body;
    };
    // Sends the reply; callable once, from any thread, also after the client went away.
    using Respond = std::function<void(Reply)>;
    using Handler = std::function<void(const Request &, Respond)>;

    HttpServer(const QString &certificatePath, const QString &keyPath, const Limits &limits);
    ~HttpServer();

    void route(const std::string &method, const std::string &path, Handler handler);

    // Binds and listens on 127.0.0.1; false with a reason, for example when the port is in use.
    bool listen(int port, QString *error);
    int port() const { return m_port; }
    // Serves on this many threads until stop().
    void run(int threads);
    // Thread-safe.
    void stop();

private:
    class Session;
    struct State;

    void accept();
    const Handler *find(const std::string &method, const std::string &path) const;
    // Counts a connection of the address; false, counting nothing, when it holds its share.
    bool admit(const std::string &address);
    void release(const std::string &address);

    std::unique_ptr<State> m_state;
    Limits m_limits;
    std::map<std::pair<std::string, std::string>, Handler> m_routes;
    std::atomic_int m_connections { 0 };
    std::mutex m_addressLock;
    std::map<std::string, int> m_perAddress;
    int m_port = 0;
};
