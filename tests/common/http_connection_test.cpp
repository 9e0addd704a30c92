// The HTTP connection's limits against a misbehaving peer, and its retry of a dropped reuse.
#include "hostile_server.h"
#include "http_connection.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

using Behaviour = HostileServer::Behaviour;

HttpConnection::Response post(
    HttpConnection &connection, const HostileServer &server, const QByteArray &body = "h1=SMS%20COST")
{
    return connection.post(
        server.baseUrl() + QStringLiteral("/dllFunctionAsp.html"), body, "application/x-www-form-urlencoded");
}

struct HostileCase {
    const char *name;
    Behaviour behaviour;
    bool timedOut;
    bool tooLarge;
};

TEST(HttpConnectionTest, HostileRepliesFailWithinTheDeadlineAndTheNextRequestWorks)
{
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
        connection.setTransferTimeoutMs(1500);
        // The silence rule alone would let a trickle through.
        connection.setReadTimeoutMs(1000);
        connection.setMaxReplyBytes(512 * 1024);

        QElapsedTimer timer;
        timer.start();
        const HttpConnection::Response failed = post(connection, server);
        const qint64 elapsed = timer.elapsed();
        EXPECT_FALSE(failed.ok);
        EXPECT_TRUE(failed.body.isEmpty());
        EXPECT_EQ(failed.timedOut, c.timedOut) << failed.error.toStdString();
        EXPECT_EQ(failed.tooLarge, c.tooLarge) << failed.error.toStdString();
        EXPECT_LT(elapsed, 2500);

        server.setBehaviour(Behaviour::Normal);
        const HttpConnection::Response next = post(connection, server);
        EXPECT_TRUE(next.ok) << next.error.toStdString();
        EXPECT_EQ(next.body, HostileServer::normalBody);
    }
}

TEST(HttpConnectionTest, AbortEndsATransferAtOnce)
{
    HostileServer server(Behaviour::Silent);
    HttpConnection connection;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        connection.abort();
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(post(connection, server).ok);
    EXPECT_LT(timer.elapsed(), 700);
    stopper.join();
}

TEST(HttpConnectionTest, RequestDroppedOnAReusedConnectionIsSentAgainOnAFreshOne)
{
    HostileServer server(Behaviour::DropSecondRequest);
    HttpConnection connection;
    ASSERT_TRUE(post(connection, server).ok);
    server.setBehaviour(Behaviour::Normal);
    // Long enough that sending it fails with a broken pipe.
    const HttpConnection::Response second = post(connection, server, QByteArray(4 * 1024 * 1024, 'a'));
    EXPECT_TRUE(second.ok) << second.error.toStdString();
    EXPECT_EQ(server.connections(), 2);
    EXPECT_EQ(server.requests(), 3);
}

TEST(HttpConnectionTest, RequestWhoseReplyHadBegunIsNotSentAgain)
{
    // The server may have acted on it.
    HostileServer server(Behaviour::CutSecondReply);
    HttpConnection connection;
    ASSERT_TRUE(post(connection, server).ok);
    server.setBehaviour(Behaviour::Normal);
    EXPECT_FALSE(post(connection, server).ok);
    EXPECT_EQ(server.requests(), 2);
}

}
