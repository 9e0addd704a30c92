#include "hostile_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {
// Cap on the bytes buffered for one request; readRequest gives up once it is reached.
constexpr size_t largestRequest = 8 * 1024 * 1024;
}

HostileServer::HostileServer(Behaviour behaviour)
    : m_behaviour(behaviour)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname needs the size of the address buffer and writes the bound address back into it.
    socklen_t length = sizeof address;
    // Port 0 from the zeroed address lets the kernel choose a free port. On any failure m_port
    // stays 0, so listening() reports false and no thread is started.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 16) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

HostileServer::~HostileServer()
{
    // Set before joining, so each polling loop sees it within one 20 ms slice and returns.
    m_stopping = true;
    if (m_acceptor.joinable())
        m_acceptor.join();
    // Walked without m_lock because the acceptor, the only code that appends to the list, has
    // already been joined.
    for (std::thread &thread : m_threads)
        thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
}

void HostileServer::acceptLoop()
{
    // Accepting stops after maxConnections, which bounds the number of serving threads.
    while (!m_stopping && m_connections < maxConnections) {
        pollfd waiting { m_listener, POLLIN, 0 };
        // The 20 ms timeout lets the loop recheck m_stopping instead of blocking in accept.
        if (::poll(&waiting, 1, 20) <= 0)
            continue;
        const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        ++m_connections;
        std::lock_guard lock(m_lock);
        // The behaviour is read once here, so setBehaviour reaches only later connections. The
        // thread closes its own socket when serve returns.
        m_threads.emplace_back([this, socket, behaviour = m_behaviour.load()] {
            serve(socket, behaviour);
            ::close(socket);
        });
    }
}

// Waits, but ends early when the server stops or the client closes.
bool HostileServer::pause(int milliseconds, int socket)
{
    // Incoming bytes are only peeked, not consumed, so data from the client does not end the wait;
    // only a closed or failed peer does.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!m_stopping && std::chrono::steady_clock::now() < until) {
        pollfd waiting { socket, POLLIN, 0 };
        if (::poll(&waiting, 1, 20) > 0) {
            char byte;
            if (::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0)
                return false;
        }
    }
    // True only when the whole wait ran out without the server stopping.
    return !m_stopping;
}

bool HostileServer::readRequest(int socket, bool headersOnly)
{
    std::string received;
    size_t headerEnd = std::string::npos;
    size_t wanted = 0;
    while (!m_stopping && received.size() < largestRequest) {
        // A request is complete once the blank line is seen and, unless only headers are wanted,
        // headerEnd + 4 + Content-Length bytes have arrived. For example, headers ending at 100
        // with a Content-Length of 10 need 114 bytes.
        if (headerEnd != std::string::npos && (headersOnly || received.size() >= headerEnd + 4 + wanted)) {
            ++m_requests;
            return true;
        }
        pollfd waiting { socket, POLLIN, 0 };
        if (::poll(&waiting, 1, 20) <= 0)
            continue;
        char buffer[16384];
        const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count <= 0)
            return false;
        received.append(buffer, static_cast<size_t>(count));
        // Content-Length is looked up once, when the blank line first appears, and only if the
        // field lies inside the headers; it is matched case-sensitively. Without the field a
        // request counts as having no body. The 15 skips the field name, and stoul skips the blank
        // after it.
        if (headerEnd == std::string::npos && (headerEnd = received.find("\r\n\r\n")) != std::string::npos) {
            const size_t field = received.find("Content-Length:");
            if (field != std::string::npos && field < headerEnd)
                wanted = std::stoul(received.substr(field + 15));
        }
    }
    return false;
}

bool HostileServer::sendAll(int socket, const char *data, size_t size)
{
    while (size > 0 && !m_stopping) {
        pollfd waiting { socket, POLLOUT, 0 };
        if (::poll(&waiting, 1, 20) <= 0)
            continue;
        // MSG_NOSIGNAL turns a write to a closed peer into a failed send instead of a SIGPIPE.
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    // False when the server stopped before everything was sent.
    return size == 0;
}

void HostileServer::serve(int socket, Behaviour behaviour)
{
    const std::string normal = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
        + std::to_string(normalBody.size()) + "\r\n\r\n" + normalBody.toStdString();
    const std::string block(64 * 1024, 'x');
    // Each pass handles one request on the kept-alive connection.
    for (int served = 0; served < maxRequestsPerConnection; ++served) {
        // The body of a dropped request is left unread, so a long one fails while being sent.
        if (!readRequest(socket, behaviour == Behaviour::DropSecondRequest && served == 1))
            return;
        switch (behaviour) {
        case Behaviour::Normal:
            if (!sendAll(socket, normal.data(), normal.size()))
                return;
            break;
        case Behaviour::Silent:
            // Holds the connection open without a reply until the client leaves or the server
            // stops.
            while (pause(1000, socket)) { }
            return;
        case Behaviour::CloseAfterRequest:
            return;
        case Behaviour::Trickle: {
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
            if (!sendAll(socket, head.data(), head.size()))
                return;
            // Two bytes per second until the client goes, so the declared 100000 bytes never all
            // arrive in a test's time.
            while (pause(1000, socket) && sendAll(socket, "xx", 2)) { }
            return;
        }
        case Behaviour::Oversized: {
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 209715200\r\n\r\n";
            if (!sendAll(socket, head.data(), head.size()))
                return;
            // 3200 blocks of 65536 bytes make exactly the declared 209715200, stopping early if a
            // send fails.
            for (int i = 0; i < 3200 && sendAll(socket, block.data(), block.size()); ++i) { }
            return;
        }
        case Behaviour::Endless: {
            const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
            // The chunk size 10000 in hex is 65536, the length of block.
            const std::string chunk = "10000\r\n" + block + "\r\n";
            if (!sendAll(socket, head.data(), head.size()))
                return;
            while (sendAll(socket, chunk.data(), chunk.size())) { }
            return;
        }
        case Behaviour::DropSecondRequest:
        case Behaviour::CutSecondReply:
        case Behaviour::CloseAfterSecondRequest:
            // The first request gets the normal reply, so the client has reason to reuse the
            // connection.
            if (served == 0) {
                if (!sendAll(socket, normal.data(), normal.size()))
                    return;
                break;
            }
            if (behaviour == Behaviour::CutSecondReply) {
                const std::string cut = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nm=";
                // Declares 100 bytes but sends only two, then returns, so the socket closes
                // mid-body.
                sendAll(socket, cut.data(), cut.size());
            } else if (behaviour == Behaviour::DropSecondRequest) {
                // A reset rather than an orderly close, as when a server drops an idle connection.
                const linger reset { 1, 0 };
                ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            }
            // CloseAfterSecondRequest reaches this point with nothing sent, so the connection just
            // closes.
            return;
        }
    }
}
