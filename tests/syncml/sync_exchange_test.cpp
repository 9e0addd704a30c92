/*
 * Tests one SyncML message exchange over HTTP and HTTPS against CaptureServer, which answers from
 * its queue and records each request. Most cases call beginFirstMessage() then ExchangeMessage()
 * and check the result, the recorded requests and m_session.errorText, which names each failure by
 * its cause. Deadline, abort and the extra CA file are set through m_messages.transport();
 * PostAddress() is tested on its own for the URL it builds or refuses.
 */
#include "app_folder.h"
#include "developer_mode.h"
#include "qt_printers.h"
#include "self_signed_certificate.h"
#include "syncml_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>

using SyncExchangeTest = SyncFixture;

TEST_F(SyncExchangeTest, PostsWithTheSyncMLHeadersAndNoCookies)
{
    // The answer sets a cookie; across the two messages sent below the Cookie header must stay
    // empty, so the cookie is never returned.
    m_server.queue(
        { 200, syncFixture("server_answer_1.xml", host()).toStdString(), { { "Set-Cookie", "s=1" } }, {} });
    for (int message = 0; message < 2; ++message) {
        beginFirstMessage();
        ASSERT_TRUE(m_messages.ExchangeMessage()) << m_session.errorText.toStdString();
    }
    const QList<CaptureServer::Request> requests = m_server.requests();
    ASSERT_EQ(requests.size(), 2);
    for (const CaptureServer::Request &request : requests) {
        EXPECT_EQ(request.target, "/sync");
        EXPECT_EQ(request.header("Content-Type"), "application/vnd.syncml+xml");
        EXPECT_EQ(request.header("Accept"), "application/vnd.syncml+xml");
        EXPECT_EQ(request.header("Accept-Charset"), "utf-8");
        EXPECT_EQ(request.header("Content-Encoding"), "utf-8");
        EXPECT_EQ(request.header("Accept-Language"), "en");
        EXPECT_EQ(request.header("Cache-Control"), "private");
        EXPECT_EQ(request.header("Connection"), "close");
        EXPECT_EQ(request.header("User-Agent"), "Sendalix Contact Manager");
        EXPECT_EQ(request.header("Cookie"), "");
        // No Authorization header goes out at HTTP level either.
        EXPECT_EQ(request.header("Authorization"), "");
    }
}

TEST_F(SyncExchangeTest, FailuresEndInTheirTexts)
{
    const struct {
        const char *what;
        int status;
        std::string body;
        bool authenticated;
        QString errorText;
    } cases[] = {
        { "HTTP 401 at the first message", 401, "", false, "Error from server (HTTP 401)" },
        { "HTTP 500 before authentication", 500, "<html>Internal</html>", false,
            "Error from server (check user and password)" },
        { "HTTP 500 after authentication", 500, "", true, "Error from server" },
        { "HTTP 404 for an unknown session", 404, "", true, "Error from server (HTTP 404)" },
        { "an empty body", 200, "", true, "Empty answer from server" },
        { "a body of blanks", 200, " \r\n", true, "Empty answer from server" },
        { "a body that is not SyncML", 200, "<html><body>Welcome</body></html>", true,
            "Invalid answer from server" },
        { "a control character XML does not allow", 200, std::string("<SyncML><?s \x01?></SyncML>"), true,
            "Invalid answer from server" },
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.what);
        // A new server per case keeps each queued failure apart; hostAddress is set before
        // StartSession() so the session targets it.
        CaptureServer server;
        server.queue({ test.status, test.body, {}, {} });
        m_session.hostAddress = server.url();
        m_session.StartSession();
        // authenticatedAs picks the wording: HTTP 500 reads as a login problem before
        // authentication and as a plain server error after.
        m_session.authenticatedAs = test.authenticated ? "somebody" : "";
        beginFirstMessage();
        EXPECT_FALSE(m_messages.ExchangeMessage());
        EXPECT_EQ(m_session.errorText, test.errorText);
        // A failed exchange leaves no answer behind for callers to read.
        EXPECT_TRUE(m_messages.AnswerRoot().isNull());
    }
}

TEST_F(SyncExchangeTest, ARedirectIsAFailureAndNotFollowed)
{
    m_server.queue({ 302, "", { { "Location", m_server.url("/elsewhere").toStdString() } }, {} });
    beginFirstMessage();
    EXPECT_FALSE(m_messages.ExchangeMessage());
    EXPECT_EQ(m_session.errorText, "Error from server (HTTP 302)");
    // A single recorded request shows the Location on the same server was not followed.
    EXPECT_EQ(m_server.requests().size(), 1);
}

// Each failure is named by its cause, so that the user knows what to fix.
TEST_F(SyncExchangeTest, NoServerMeansTheConnectionIsRefused)
{
    // Listening and then closing yields a local port nothing listens on, so the connection below
    // is refused.
    QTcpServer reserved;
    ASSERT_TRUE(reserved.listen(QHostAddress::LocalHost));
    const quint16 port = reserved.serverPort();
    reserved.close();
    m_session.hostAddress = QStringLiteral("http://127.0.0.1:%1/sync").arg(port);
    m_session.StartSession();
    beginFirstMessage();
    EXPECT_FALSE(m_messages.ExchangeMessage());
    EXPECT_EQ(m_session.errorText, "Connection refused: no server answers at that address and port");
}

TEST_F(SyncExchangeTest, AServerThatNeverFinishesIsGivenUpAtTheDeadline)
{
    // The server holds its answer 3000 ms against a 200 ms deadline; ending under 2500 ms shows
    // the deadline, not the server, stopped the wait.
    m_server.queue({ 200, "<SyncML/>", {}, std::chrono::milliseconds(3000) });
    m_messages.transport().setTransferDeadlineMs(200);
    beginFirstMessage();
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(m_messages.ExchangeMessage());
    EXPECT_LT(elapsed.elapsed(), 2500);
    EXPECT_EQ(m_session.errorText, "The server gave no complete answer in time");
}

TEST_F(SyncExchangeTest, ACancelledSessionSendsNothingAndReportsNoFailure)
{
    beginFirstMessage();
    // Cancellation set before the exchange stops it before any request and leaves errorText empty,
    // as a Stop is no failure.
    m_session.cancelRequested = true;
    EXPECT_FALSE(m_messages.ExchangeMessage());
    EXPECT_TRUE(m_session.errorText.isEmpty());
    EXPECT_TRUE(m_server.requests().isEmpty());
}

// The user's Stop during a slow answer ends the transfer at once; it is no failure.
TEST_F(SyncExchangeTest, StopEndsTheTransferInProgress)
{
    m_server.queue({ 200, "<SyncML/>", {}, std::chrono::milliseconds(3000) });
    // The timer fires 100 ms into the blocking exchange; the request is already recorded by then,
    // and the abort must end the wait without an error text.
    QTimer::singleShot(100, [this] {
        m_session.cancelRequested = true;
        m_messages.transport().abort();
    });
    beginFirstMessage();
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(m_messages.ExchangeMessage());
    EXPECT_LT(elapsed.elapsed(), 2500);
    EXPECT_TRUE(m_session.errorText.isEmpty());
    EXPECT_EQ(m_server.requests().size(), 1);
}

TEST_F(SyncExchangeTest, ARespUriOnAnotherServerIsRefused)
{
    // A RespURI on another host is refused before anything is sent.
    m_session.targetAddress = "http://elsewhere.test/sync?sessionid=1";
    beginFirstMessage();
    EXPECT_FALSE(m_messages.ExchangeMessage());
    EXPECT_EQ(m_session.errorText, "Error from server");
    EXPECT_TRUE(m_server.requests().isEmpty());
}

// The server's certificate is checked against the system's roots and the extra CA file.
TEST_F(SyncExchangeTest, HttpsTrustsTheExtraCertificateOnly)
{
    SelfSignedCertificate identity;
    QString error;
    ASSERT_TRUE(SelfSignedCertificate::ensure(m_folder.path(), &identity, &error)) << error.toStdString();
    CaptureServer server(identity.certificatePath, identity.keyPath);
    server.queue({ 200, syncFixture("server_answer_1.xml", host()).toStdString(), {}, {} });
    m_session.hostAddress = server.url();
    // Port 443 makes the post go over https, as the PostAddress cases below show.
    m_session.port = 443;
    m_session.StartSession();

    beginFirstMessage();
    // Without the extra CA the self-signed certificate fails and the server logs no request; only
    // the second attempt is recorded.
    EXPECT_FALSE(m_messages.ExchangeMessage());
    EXPECT_EQ(m_session.errorText, "The server's certificate is not valid (not trusted, expired or for another host)");

    m_messages.transport().setExtraCaFile(identity.certificatePath);
    // The session is restarted before trying again with the extra CA set.
    m_session.StartSession();
    beginFirstMessage();
    EXPECT_TRUE(m_messages.ExchangeMessage()) << m_session.errorText.toStdString();
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(SyncPostAddress, SecureAndRespUriForms)
{
    // Port 443 turns http into https; a RespURI without scheme and host is joined to the host
    // address; a host differing only in letter case is accepted and written as in hostAddress;
    // another host, port or scheme gives no address.
    const struct {
        const char *host;
        int port;
        const char *target;
        std::optional<QString> address;
    } cases[] = {
        { "http://h/s", 80, "http://h/s", "http://h/s" },
        { "http://h/s", 443, "http://h/s", "https://h/s" },
        { "https://h/s", 443, "https://h/s", "https://h/s" },
        { "http://h/s", 80, "http://h/s?sessionid=7", "http://h/s?sessionid=7" },
        { "http://h/s", 443, "http://h/s?sessionid=7", "https://h/s?sessionid=7" },
        { "http://h/s", 80, "/s?sessionid=7", "http://h/s?sessionid=7" },
        { "http://h:9000/s", 80, "http://H:9000/s?x=1", "http://h:9000/s?x=1" },
        { "http://h/s", 80, "http://evil/s", std::nullopt },
        { "http://h:9000/s", 80, "http://h:9001/s", std::nullopt },
        { "https://h/s", 443, "ftp://h/s", std::nullopt },
    };
    for (const auto &test : cases) {
        SyncSession session;
        session.hostAddress = test.host;
        session.port = test.port;
        session.targetAddress = test.target;
        SyncMessages messages(session);
        EXPECT_EQ(messages.PostAddress(), test.address) << test.host << " " << test.target;
    }
}

TEST_F(SyncExchangeTest, DeveloperModeKeepsCopiesWithoutThePassword)
{
    setDeveloperMode(true);
    queueAnswer("server_answer_1.xml");
    beginFirstMessage();
    const bool exchanged = m_messages.ExchangeMessage();
    // Developer mode is turned off before the ASSERT, so a failed exchange does not leave it on
    // for later tests.
    setDeveloperMode(false);
    ASSERT_TRUE(exchanged);
    // Copies land in the data folder under the names SyncMessages declares.
    const QDir data(m_folder.filePath("smsSendalixDatabase"));
    QFile sent(data.filePath(SyncMessages::sentCopyName));
    QFile received(data.filePath(SyncMessages::receivedCopyName));
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    const QByteArray sentText = sent.readAll();
    // The sent copy shows the credential as asterisks and holds no base64 of user and password;
    // the received copy is byte for byte the server's answer.
    EXPECT_TRUE(sentText.contains("<Data>********</Data>"));
    EXPECT_FALSE(sentText.contains(QByteArray("ana:secret").toBase64()));
    EXPECT_EQ(received.readAll(), syncFixture("server_answer_1.xml", host()));
}
