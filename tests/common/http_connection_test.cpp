// The HTTP connection's limits against a misbehaving peer, and its retry of a dropped reuse.
#include "hostile_server.h"
#include "http_connection.h"
#include "http_server.h"
#include "self_signed_certificate.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using Behaviour = HostileServer::Behaviour;

using Repeat = HttpConnection::Repeat;
using Failure = HttpConnection::Failure;

// Posts a form body to the fixed page on the base URL; unless told otherwise the request is marked
// Repeat::Harmful, which the retry tests below show is never sent a second time on a fresh
// connection.
HttpConnection::Response post(HttpConnection &connection, const QString &baseUrl,
    const QByteArray &body = "h1=SMS%20COST", Repeat repeat = Repeat::Harmful)
{
    return connection.post(baseUrl + QStringLiteral("/dllFunctionAsp.html"), body,
        "application/x-www-form-urlencoded", {}, repeat);
}

// Same post, aimed at a hostile server's own base URL.
HttpConnection::Response post(HttpConnection &connection, const HostileServer &server,
    const QByteArray &body = "h1=SMS%20COST", Repeat repeat = Repeat::Harmful)
{
    return post(connection, server.baseUrl(), body, repeat);
}

// A loopback port on which nothing listens.
QString deadAddress()
{
    // Port 0 lets the system pick a free loopback port; closing the probe leaves nothing listening
    // there, so a connect to it is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// An HTTPS server whose self-signed certificate the client was not told to trust.
class UntrustedTlsServer {
public:
    UntrustedTlsServer()
    {
        SelfSignedCertificate certificate;
        QString error;
        // If the certificate or the listen fails, no thread is started and baseUrl falls back to
        // port 0.
        if (!SelfSignedCertificate::ensure(m_folder.path(), &certificate, &error))
            return;
        m_server = std::make_unique<HttpServer>(certificate.certificatePath, certificate.keyPath, HttpServer::Limits {});
        if (!m_server->listen(0, &error))
            return;
        // The server runs on its own thread so the test thread's blocking posts can be answered.
        m_thread = std::thread([this] { m_server->run(1); });
    }
    ~UntrustedTlsServer()
    {
        // Only a started thread is stopped; stop comes before join so run returns and the join can
        // finish.
        if (m_thread.joinable()) {
            m_server->stop();
            m_thread.join();
        }
    }
    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_server ? m_server->port() : 0); }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<HttpServer> m_server;
    std::thread m_thread;
};

// One hostile behaviour and which of the timedOut and tooLarge flags its failed response must
// carry.
struct HostileCase {
    const char *name;
    Behaviour behaviour;
    bool timedOut;
    bool tooLarge;
};

TEST(HttpConnectionTest, HostileRepliesFailWithinTheDeadlineAndTheNextRequestWorks)
{
    // The slow servers must end in a timeout, the large replies in the reply-size limit.
    const HostileCase cases[] = {
        { "silent", Behaviour::Silent, true, false },
        { "trickling 2 bytes a second", Behaviour::Trickle, true, false },
        { "200 MB reply", Behaviour::Oversized, false, true },
        { "endless chunked reply", Behaviour::Endless, false, true },
    };
    for (const HostileCase &c : cases) {
        SCOPED_TRACE(c.name);
        HostileServer server(c.behaviour);
        ASSERT_TRUE(server.listening());
        HttpConnection connection;
        // A whole transfer gets 1500 ms; the elapsed check below allows 2500 ms, so the limits,
        // not the server, must end each case.
        connection.setTransferTimeoutMs(1500);
        // The silence rule alone would let a trickle through.
        connection.setReadTimeoutMs(1000);
        // 512 KiB, far below the 200 MB reply, so the oversized and endless cases stop early.
        connection.setMaxReplyBytes(512 * 1024);

        QElapsedTimer timer;
        timer.start();
        const HttpConnection::Response failed = post(connection, server);
        const qint64 elapsed = timer.elapsed();
        EXPECT_FALSE(failed.ok);
        // A failed response carries no partial body.
        EXPECT_TRUE(failed.body.isEmpty());
        EXPECT_EQ(failed.timedOut, c.timedOut) << failed.error.toStdString();
        EXPECT_EQ(failed.tooLarge, c.tooLarge) << failed.error.toStdString();
        EXPECT_LT(elapsed, 2500);

        // The same connection object must then serve a normal reply, so no failure state lingers
        // from the case before.
        server.setBehaviour(Behaviour::Normal);
        const HttpConnection::Response next = post(connection, server);
        EXPECT_TRUE(next.ok) << next.error.toStdString();
        EXPECT_EQ(next.body, HostileServer::normalBody);
    }
}

TEST(HttpConnectionTest, EachFailureNamesItsKind)
{
    HostileServer silent(Behaviour::Silent);
    HostileServer oversized(Behaviour::Oversized);
    UntrustedTlsServer untrusted;
    // Each case pairs an address with the Failure kind the response must report.
    const struct {
        const char *name;
        QString baseUrl;
        Failure failure;
    } cases[] = {
        { "nothing listens", deadAddress(), Failure::Refused },
        { "untrusted certificate", untrusted.baseUrl(), Failure::Certificate },
        { "silent server", silent.baseUrl(), Failure::TimedOut },
        { "oversized reply", oversized.baseUrl(), Failure::TooLarge },
        { "a server speaking another protocol", QString(untrusted.baseUrl()).replace(QStringLiteral("https"), QStringLiteral("http")), Failure::Connection },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HttpConnection connection;
        connection.setTransferTimeoutMs(1500);
        connection.setMaxReplyBytes(512 * 1024);
        const HttpConnection::Response response = post(connection, c.baseUrl);
        EXPECT_FALSE(response.ok);
        EXPECT_EQ(response.failure, c.failure) << response.error.toStdString();
    }
}

TEST(HttpConnectionTest, AbortEndsATransferAtOnce)
{
    HostileServer server(Behaviour::Silent);
    HttpConnection connection;
    // Abort comes from another thread after 200 ms; the silent server would otherwise hold the
    // post until its timeouts.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        connection.abort();
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(post(connection, server).ok);
    // 700 ms leaves margin above the 200 ms delay while staying well short of any timeout.
    EXPECT_LT(timer.elapsed(), 700);
    stopper.join();
}

TEST(HttpConnectionTest, RequestDroppedOnAReusedConnectionIsSentAgainOnAFreshOne)
{
    HostileServer server(Behaviour::DropSecondRequest);
    HttpConnection connection;
    // The first request leaves a kept-alive connection, and the server drops the second request
    // made on it.
    ASSERT_TRUE(post(connection, server, "h1=SMS%20COST", Repeat::Harmless).ok);
    server.setBehaviour(Behaviour::Normal);
    // Long enough that sending it fails with a broken pipe.
    const HttpConnection::Response second
        = post(connection, server, QByteArray(4 * 1024 * 1024, 'a'), Repeat::Harmless);
    EXPECT_TRUE(second.ok) << second.error.toStdString();
    // Two connections, the reused one and the fresh one; three requests, counting the first, the
    // dropped one and its resend.
    EXPECT_EQ(server.connections(), 2);
    EXPECT_EQ(server.requests(), 3);
}

TEST(HttpConnectionTest, OrderReadWholeAndLeftUnansweredIsSentOnceAndMayHaveBeenDelivered)
{
    HostileServer server(Behaviour::Normal);
    HttpConnection connection;
    // A kept-alive connection is there to be reused; the order takes a fresh one all the same.
    ASSERT_TRUE(post(connection, server, "h1=SMS%20COST", Repeat::Harmless).ok);
    server.setBehaviour(Behaviour::CloseAfterRequest);
    // A harmful order goes out on a new connection, and the server closes after reading it without
    // answering.
    const HttpConnection::Response order = post(connection, server, "h1=SEND%20SMS", Repeat::Harmful);
    EXPECT_FALSE(order.ok);
    // Since the server read the request whole, the order may have been acted on; it is reported so
    // and not sent again.
    EXPECT_TRUE(order.maybeDelivered);
    EXPECT_EQ(server.requests(), 2);
    EXPECT_EQ(server.connections(), 2);
}

TEST(HttpConnectionTest, PollReadWholeAndLeftUnansweredOnAReusedConnectionIsSentAgain)
{
    HostileServer server(Behaviour::CloseAfterSecondRequest);
    HttpConnection connection;
    ASSERT_TRUE(post(connection, server, "h1=REALTIME", Repeat::Harmless).ok);
    server.setBehaviour(Behaviour::Normal);
    // The same harmless poll, left unanswered on a reused connection, is sent again and succeeds,
    // so the server counts three requests.
    const HttpConnection::Response poll = post(connection, server, "h1=REALTIME", Repeat::Harmless);
    EXPECT_TRUE(poll.ok) << poll.error.toStdString();
    EXPECT_EQ(server.requests(), 3);
}

TEST(HttpConnectionTest, RequestWhoseReplyHadBegunIsNotSentAgain)
{
    // The server may have acted on it.
    HostileServer server(Behaviour::CutSecondReply);
    HttpConnection connection;
    ASSERT_TRUE(post(connection, server, "h1=REALTIME", Repeat::Harmless).ok);
    server.setBehaviour(Behaviour::Normal);
    // The reply was cut after it had begun, so even a harmless request is not resent and the
    // server counts only two.
    const HttpConnection::Response cut = post(connection, server, "h1=REALTIME", Repeat::Harmless);
    EXPECT_FALSE(cut.ok);
    EXPECT_TRUE(cut.maybeDelivered);
    EXPECT_EQ(server.requests(), 2);
}

}
