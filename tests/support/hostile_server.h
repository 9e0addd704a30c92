#pragma once

#include <QString>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A plain-HTTP server on 127.0.0.1 that misbehaves as a test asks: it stays silent, trickles,
// sends more than any client should take, or drops a kept-alive connection. Its loops end when
// the client goes or the server is destroyed, and it takes a bounded number of connections.
class HostileServer {
public:
    enum class Behaviour {
        Normal, // a short reply; the connection is kept alive
        Silent, // reads the request and never answers
        Trickle, // a long reply at 2 bytes a second
        Oversized, // a reply of 200 MB, as fast as the client reads
        Endless, // a chunked reply that never ends
        DropSecondRequest, // the connection is reset once the second request's headers are in
        CutSecondReply, // the second reply of a connection stops after its first bytes
        CloseAfterSecondRequest, // the second request is read whole, then closed without a reply
        CloseAfterRequest, // each request is read whole, then closed without a reply
    };

    static constexpr int maxConnections = 64;
    static constexpr int maxRequestsPerConnection = 500;
    static inline const QByteArray normalBody = "m=\"OK\" m2=\"fine\" s=\"\"";

    explicit HostileServer(Behaviour behaviour);
    ~HostileServer();
    HostileServer(const HostileServer &) = delete;
    HostileServer &operator=(const HostileServer &) = delete;

    bool listening() const { return m_port > 0; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    // For the connections accepted from now on.
    void setBehaviour(Behaviour behaviour) { m_behaviour = behaviour; }
    int connections() const { return m_connections; }
    int requests() const { return m_requests; }

private:
    void acceptLoop();
    void serve(int socket, Behaviour behaviour);
    bool readRequest(int socket, bool headersOnly);
    bool sendAll(int socket, const char *data, size_t size);
    bool pause(int milliseconds, int socket);

    int m_listener = -1;
    int m_port = 0;
    std::atomic<Behaviour> m_behaviour;
    std::atomic_bool m_stopping { false };
    std::atomic_int m_connections { 0 };
    std::atomic_int m_requests { 0 };
    std::mutex m_lock;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};
