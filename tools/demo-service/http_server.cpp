/*
 * Implements HttpServer with Boost.Asio and Beast over TLS. listen binds the acceptor, and accept
 * then loops on async_accept, making one Session for each admitted connection. A Session goes from
 * handshake to read to handler to send, then either reads again on keep-alive or closes. Every
 * pending operation holds a shared_from_this reference, so the session lives exactly as long as
 * work is pending. The total connection count (atomic) and the per-address counts (under a mutex)
 * rise before or in a Session's constructor and fall in its destructor. run drives the one
 * io_context on several threads.
 */
#include "http_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <array>
#include <optional>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {
// What a refused client may still send before its connection closes.
constexpr std::size_t maxDrainBytes = 8 * 1024 * 1024;
}

// The acceptor is built on this context, so it must be declared after it.
struct HttpServer::State {
    asio::io_context context;
    asio::ssl::context tls { asio::ssl::context::tls_server };
    tcp::acceptor acceptor { context };
};

class HttpServer::Session : public std::enable_shared_from_this<Session> {
public:
    // The read buffer's maximum is the header limit plus the body limit; a request that does not
    // fit ends in buffer_overflow and is refused as 431. The count taken here and the release in
    // the destructor pair with the admit done before the session is made.
    Session(HttpServer &server, tcp::socket &&socket, std::string address)
        : m_server(server)
        , m_stream(std::move(socket), server.m_state->tls)
        , m_buffer(server.m_limits.headerBytes + server.m_limits.bodyBytes)
        , m_address(std::move(address))
    {
        ++m_server.m_connections;
    }
    ~Session()
    {
        --m_server.m_connections;
        m_server.release(m_address);
    }

    // The request timeout also bounds the handshake. A failed handshake leaves no pending handler,
    // so the last reference goes and the destructor closes the connection.
    void start()
    {
        beast::get_lowest_layer(m_stream).expires_after(m_server.m_limits.requestTimeout);
        m_stream.async_handshake(
            asio::ssl::stream_base::server, [self = shared_from_this()](beast::error_code error) {
                if (!error)
                    self->read();
            });
    }

private:
    void read()
    {
        // A Beast parser reads one message only, so each request gets a new one, with the limits
        // set before reading starts.
        m_parser.emplace();
        m_parser->header_limit(static_cast<std::uint32_t>(m_server.m_limits.headerBytes));
        m_parser->body_limit(m_server.m_limits.bodyBytes);
        // The first request of a connection gets the request timeout and each later one the
        // keep-alive time, which then covers reading that whole request.
        beast::get_lowest_layer(m_stream).expires_after(
            m_served == 0 ? m_server.m_limits.requestTimeout : m_server.m_limits.keepAlive);
        http::async_read(m_stream, m_buffer, *m_parser,
            [self = shared_from_this()](beast::error_code error, size_t) { self->onRead(error); });
    }

    void onRead(beast::error_code error)
    {
        // Body and header limits answer 413 and 431, and other parser errors answer 400. A clean
        // end between requests, a partial message, and errors outside the parser such as a timeout
        // or a reset just close.
        if (error) {
            const bool fromParser
                = error.category() == make_error_code(http::error::end_of_stream).category();
            if (error == http::error::body_limit)
                refuse(413, "Request body too large.");
            else if (error == http::error::header_limit || error == http::error::buffer_overflow)
                refuse(431, "Request headers too large.");
            else if (fromParser && error != http::error::end_of_stream
                && error != http::error::partial_message)
                refuse(400, "Malformed request.");
            else
                close();
            return;
        }

        const auto &message = m_parser->get();
        m_keepAlive = message.keep_alive();
        Request request;
        request.method = std::string(message.method_string());
        // The target is split at the first '?'; without one the query stays empty.
        const std::string target(message.target());
        const size_t question = target.find('?');
        request.path = target.substr(0, question);
        if (question != std::string::npos)
            request.query = QByteArray::fromStdString(target.substr(question + 1));
        request.body = QByteArray::fromStdString(message.body());
        // The parser is dropped once its message has been copied; read makes a new one.
        m_parser.reset();

        // Only an exact match of method and path finds a handler; there is no prefix matching.
        const Handler *handler = m_server.find(request.method, request.path);
        if (!handler)
            return send({ 404, "text/plain; charset=utf-8", "Not found.\n" });
        // The answer may take long (a poll); the connection waits without a deadline meanwhile.
        beast::get_lowest_layer(m_stream).expires_never();
        // Respond posts the send to the connection's strand, so a handler may answer from any
        // thread, and the copied self keeps the session alive until then.
        auto executor = m_stream.get_executor();
        auto self = shared_from_this();
        try {
            (*handler)(request, [self, executor](Reply reply) {
                asio::post(
                    executor, [self, reply = std::move(reply)]() mutable { self->send(std::move(reply)); });
            });
        } catch (...) {
            // A failing handler costs its request, never the service.
            send({ 500, "text/plain; charset=utf-8", "Internal error.\n" });
        }
    }

    void refuse(int status, const char *text)
    {
        // Part of the request may still be unread, so the connection closes after the reply and
        // drains what remains first.
        m_keepAlive = false;
        m_drainBeforeClose = true;
        send({ status, "text/plain; charset=utf-8", QByteArray(text) + '\n' });
    }

    void send(Reply reply)
    {
        // A send that arrives while a write is in progress is dropped.
        if (m_replying)
            return;
        m_replying = true;
        // The response is shared with the write's handler so that it outlives the asynchronous
        // write.
        auto response = std::make_shared<http::response<http::string_body>>();
        response->result(static_cast<unsigned>(reply.status));
        response->version(11);
        response->set(http::field::content_type, reply.contentType);
        response->body() = reply.body.toStdString();
        response->keep_alive(m_keepAlive);
        // prepare_payload sets Content-Length from the body.
        response->prepare_payload();
        beast::get_lowest_layer(m_stream).expires_after(m_server.m_limits.requestTimeout);
        http::async_write(
            m_stream, *response, [self = shared_from_this(), response](beast::error_code error, size_t) {
                self->m_replying = false;
                // m_served only chooses the read timeout, so failed writes are counted too.
                ++self->m_served;
                if (error)
                    return;
                if (!self->m_keepAlive)
                    return self->m_drainBeforeClose ? self->drainThenClose() : self->close();
                // Keep-alive: the next request is read on the same connection.
                self->read();
            });
    }

    // A client still sending a refused request would be reset by the close, and the reset can
    // overtake the refusal: what it sends meanwhile is read and dropped, within bounds.
    void drainThenClose()
    {
        // Two seconds bound the whole drain, however many bytes are still allowed.
        beast::get_lowest_layer(m_stream).expires_after(std::chrono::seconds(2));
        drain(maxDrainBytes);
    }

    void drain(std::size_t left)
    {
        // Reads go into the fixed 16 KiB m_drain and are dropped, so 8 MiB takes at least 512
        // reads. Any error, such as the deadline or the client closing, ends the drain.
        m_stream.async_read_some(
            asio::buffer(m_drain), [self = shared_from_this(), left](beast::error_code error, size_t read) {
                if (error || read >= left)
                    return self->close();
                self->drain(left - read);
            });
    }

    void close()
    {
        // The TLS shutdown gets two seconds. Whatever its result, the socket is then closed, no
        // handler remains, and the session is destroyed.
        beast::get_lowest_layer(m_stream).expires_after(std::chrono::seconds(2));
        m_stream.async_shutdown([self = shared_from_this()](beast::error_code) {
            beast::error_code ignored;
            beast::get_lowest_layer(self->m_stream).socket().close(ignored);
        });
    }

    HttpServer &m_server;
    beast::ssl_stream<beast::tcp_stream> m_stream;
    beast::flat_buffer m_buffer;
    // Empty between requests and after a request has been copied out.
    std::optional<http::request_parser<http::string_body>> m_parser;
    std::array<char, 16 * 1024> m_drain {};
    std::string m_address;
    bool m_keepAlive = false;
    bool m_drainBeforeClose = false;
    bool m_replying = false;
    // Replies written on this connection.
    int m_served = 0;
};

HttpServer::HttpServer(const QString &certificatePath, const QString &keyPath, const Limits &limits)
    : m_state(std::make_unique<State>())
    , m_limits(limits)
{
    beast::error_code error;
    // Only TLS 1.2 and later remain: SSLv2, SSLv3, TLS 1.0 and TLS 1.1 are switched off.
    m_state->tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2
            | asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1,
        error);
    m_state->tls.use_certificate_chain_file(certificatePath.toStdString(), error);
    m_state->tls.use_private_key_file(keyPath.toStdString(), asio::ssl::context::pem, error);
}

HttpServer::~HttpServer() = default;

void HttpServer::route(const std::string &method, const std::string &path, Handler handler)
{
    // A second route for the same method and path replaces the first.
    m_routes[{ method, path }] = std::move(handler);
}

const HttpServer::Handler *HttpServer::find(const std::string &method, const std::string &path) const
{
    const auto it = m_routes.find({ method, path });
    // The pointer stays valid as long as that route is not replaced.
    return it == m_routes.end() ? nullptr : &it->second;
}

bool HttpServer::listen(int port, QString *error)
{
    // Loopback only, so only clients on this machine can connect.
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port));
    tcp::acceptor &acceptor = m_state->acceptor;
    beast::error_code failure;
    // SO_REUSEADDR only lets a restart take a port still in TIME_WAIT; no SO_REUSEPORT, so a
    // second service on a busy port fails here instead of sharing its connections.
    acceptor.open(endpoint.protocol(), failure);
    // Each step runs only if the ones before it succeeded, so failure holds the first error.
    if (!failure)
        acceptor.set_option(asio::socket_base::reuse_address(true), failure);
    if (!failure)
        acceptor.bind(endpoint, failure);
    if (!failure)
        acceptor.listen(asio::socket_base::max_listen_connections, failure);
    if (failure) {
        *error = failure == asio::error::address_in_use
            ? QStringLiteral("port %1 on 127.0.0.1 is already in use (is another demo service running?)")
                  .arg(port)
            : QStringLiteral("cannot listen on 127.0.0.1:%1: %2")
                  .arg(port)
                  .arg(QString::fromStdString(failure.message()));
        return false;
    }
    // Read back after binding, so a requested port 0 reports the port the system picked.
    m_port = acceptor.local_endpoint().port();
    accept();
    return true;
}

void HttpServer::accept()
{
    // Each connection gets a strand of its own, so its handlers never run at the same time even
    // with several run threads.
    m_state->acceptor.async_accept(
        asio::make_strand(m_state->context), [this](beast::error_code error, tcp::socket socket) {
            // An aborted accept means the acceptor was closed or cancelled, and the loop ends
            // here.
            if (error == asio::error::operation_aborted)
                return;
            // A connection over the total or per-address limit, or one with an unknown remote
            // address, is never used; its socket closes when it goes out of scope. The loop goes
            // on in every case except an abort.
            if (!error && m_connections < m_limits.maxConnections) {
                beast::error_code unknown;
                const std::string address = socket.remote_endpoint(unknown).address().to_string();
                if (!unknown && admit(address))
                    std::make_shared<Session>(*this, std::move(socket), address)->start();
            }
            accept();
        });
}

bool HttpServer::admit(const std::string &address)
{
    std::lock_guard lock(m_addressLock);
    // operator[] starts an address not yet seen at zero.
    int &held = m_perAddress[address];
    if (held >= m_limits.maxConnectionsPerAddress)
        return false;
    ++held;
    return true;
}

void HttpServer::release(const std::string &address)
{
    std::lock_guard lock(m_addressLock);
    const auto it = m_perAddress.find(address);
    // An address is erased when its count reaches zero, so the map holds only addresses that still
    // have sessions.
    if (it != m_perAddress.end() && --it->second <= 0)
        m_perAddress.erase(it);
}

void HttpServer::run(int threads)
{
    std::vector<std::thread> others;
    // The calling thread is one of the threads, so a count of 1 or less runs on the caller alone.
    for (int i = 1; i < threads; ++i)
        others.emplace_back([this] { m_state->context.run(); });
    // The pending accept keeps the context from running out of work, so this returns once stop()
    // is called.
    m_state->context.run();
    for (std::thread &thread : others)
        thread.join();
}

void HttpServer::stop()
{
    // Every run call returns; connections still open are left where they are.
    m_state->context.stop();
}
