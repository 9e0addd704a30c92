// The request routine's limits: hostile replies, plain addresses, the poll's language, and what
// the user does while a request runs.
#include "capture_server.h"
#include "hostile_server.h"
#include "language_state.h"
#include "service_client.h"
#include "service_settings_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Behaviour = HostileServer::Behaviour;

// One SMS COST request with two numbered fields, used as a probe that either fails or returns the
// normal body.
ServiceClient::Result sendCost(ServiceClient &client)
{
    return client.SendServiceRequest(QStringLiteral("SMS COST"), { { 4, "HTML" }, { 6, "351" } });
}

// For each hostile behaviour the request must fail with an empty body, within the timeout plus one
// second, and show exactly one dialog. Afterwards the same client must succeed once the server is
// back to normal.
TEST(RequestLimitsTest, HostileReplyFailsWithOneMessageWithinTheDeadlineAndTheNextRequestWorks)
{
    const struct {
        const char *name;
        Behaviour behaviour;
        QString message;
    } cases[] = {
        { "silent", Behaviour::Silent, ServiceClient::noAnswerInTimeMessage },
        { "trickling 2 bytes a second", Behaviour::Trickle, ServiceClient::noAnswerInTimeMessage },
        { "200 MB reply", Behaviour::Oversized, ServiceClient::serviceFailedMessage },
        { "endless chunked reply", Behaviour::Endless, ServiceClient::serviceFailedMessage },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HostileServer server(c.behaviour);
        ASSERT_TRUE(server.listening());
        ServiceSettingsFixture settings(server.baseUrl());
        ServiceClient client;

        QElapsedTimer timer;
        timer.start();
        const ServiceClient::Result failed = sendCost(client);
        const qint64 elapsed = timer.elapsed();
        // Prints the measured time beside the test output; the assertions that follow do not
        // depend on it.
        std::printf("[ figure ] %s: failed after %lld ms\n", c.name, static_cast<long long>(elapsed));
        EXPECT_FALSE(failed.ok);
        EXPECT_TRUE(failed.body.isEmpty());
        // One second of slack over requestTimeoutMs.
        EXPECT_LE(elapsed, ServiceClient::requestTimeoutMs + 1000);
        EXPECT_EQ(settings.dialogs.shown, QStringList { c.message });

        server.setBehaviour(Behaviour::Normal);
        const ServiceClient::Result next = sendCost(client);
        EXPECT_TRUE(next.ok);
        EXPECT_EQ(next.body, QString::fromLatin1(HostileServer::normalBody));
    }
}

TEST(RequestLimitsTest, MessageReadWholeAndLeftUnansweredIsSentOnceAndMayHaveGone)
{
    // The server reads the whole request, then closes without answering.
    HostileServer server(Behaviour::CloseAfterRequest);
    ServiceSettingsFixture settings(server.baseUrl());
    ServiceClient client;
    const ServiceClient::Result result = client.SendServiceRequest(QStringLiteral("SEND SMS"),
        { { 2, "alice" }, { 3, "secret" }, { 6, "351" }, { 7, "912345678" }, { 8, "Hi" } });
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.maybeDelivered);
    // Sent only once, since a repeat could deliver the message twice. Instead the result is marked
    // maybeDelivered and the user is told the message may have gone.
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(settings.dialogs.shown, QStringList { ServiceClient::maybeSentMessage });
}

TEST(RequestLimitsTest, PollReadWholeAndLeftUnansweredIsSentAgain)
{
    HostileServer server(Behaviour::CloseAfterSecondRequest);
    ServiceSettingsFixture settings(server.baseUrl());
    ServiceClient client;
    client.setPollCredentials(QStringLiteral("alice"), QStringLiteral("secret"));
    ASSERT_TRUE(client.PollRealtimeEvents().ok);
    server.setBehaviour(Behaviour::Normal);
    EXPECT_TRUE(client.PollRealtimeEvents().ok);
    // The two polls reach the server as three requests, so a poll left unanswered was sent again.
    // No dialog appears, because polls fail silently.
    EXPECT_EQ(server.requests(), 3);
    EXPECT_TRUE(settings.dialogs.shown.isEmpty());
}

TEST(RequestLimitsTest, EndlessPollFailsAndTheNextPollWorks)
{
    HostileServer server(Behaviour::Endless);
    ServiceSettingsFixture settings(server.baseUrl());
    ServiceClient client;
    client.setPollCredentials(QStringLiteral("alice"), QStringLiteral("secret"));
    EXPECT_FALSE(client.PollRealtimeEvents().ok);
    server.setBehaviour(Behaviour::Normal);
    EXPECT_TRUE(client.PollRealtimeEvents().ok);
    // A failing poll shows no dialog.
    EXPECT_TRUE(settings.dialogs.shown.isEmpty());
}

TEST(RequestLimitsTest, PlainHttpAddressIsRefusedUnlessAllowed)
{
    CaptureServer server;
    ServiceSettingsFixture settings(server.baseUrl());
    // 0 turns plain HTTP off; the capture server's address is plain HTTP.
    AppSettings::setText(QStringLiteral("AllowPlainHttp"), QStringLiteral("0"));
    ServiceClient client;
    client.setPollCredentials(QStringLiteral("alice"), QStringLiteral("secret"));

    EXPECT_FALSE(client.SendServiceRequest(QStringLiteral("LOGIN"), { { 2, "alice" }, { 3, "secret" } }).ok);
    EXPECT_FALSE(client.PollRealtimeEvents().ok);
    // Neither request reaches the server, so the password is never sent.
    EXPECT_TRUE(server.requests().isEmpty()) << "the password never left";
    // Only the service request shows a dialog; the refused poll stays silent.
    EXPECT_EQ(settings.dialogs.shown, QStringList { ServiceClient::connectionFailedMessage });
}

TEST(RequestLimitsTest, PollSendsTheLanguageChosenAfterItsStart)
{
    CaptureServer server;
    ServiceSettingsFixture settings(server.baseUrl());
    ServiceClient client;
    client.setPollCredentials(QStringLiteral("alice"), QStringLiteral("secret"));
    // The language is chosen after the credentials and reset straight after the poll, so the body
    // must carry the language read when the request is made.
    LanguageState::instance().setCurrentLanguage(QStringLiteral("Portuguese"));
    const bool polled = client.PollRealtimeEvents().ok;
    LanguageState::instance().setCurrentLanguage(QStringLiteral("English"));
    EXPECT_TRUE(polled);
    EXPECT_TRUE(server.lastBody().endsWith("HTML%40Portuguese")) << server.lastBody().toStdString();
}

// Posts the press and release rather than sending them directly. They wait in the event queue
// until a loop processes them, here the loop the request runs while it waits.
void postClick(QWidget *widget)
{
    const QPointF centre = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(centre);
    QCoreApplication::postEvent(widget,
        new QMouseEvent(
            QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(widget,
        new QMouseEvent(
            QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

TEST(RequestLimitsTest, ClickDuringARequestIsDroppedAndClosingEndsTheRequestAtOnce)
{
    HostileServer server(Behaviour::Silent);
    ServiceSettingsFixture settings(server.baseUrl());
    ServiceClient client;
    QPushButton send(QStringLiteral("Send Message"));
    send.show();
    int clicks = 0;
    QObject::connect(&send, &QPushButton::clicked, [&] { ++clicks; });

    // At 100 ms, during the request, a click is queued; at 300 ms shutdown ends the request. Both
    // timers belong to send.
    QTimer::singleShot(100, &send, [&] { postClick(&send); });
    QTimer::singleShot(300, &send, [&] { client.shutdown(); });
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(sendCost(client).ok);
    // Well under the timeout, because shutdown ends the request at once.
    EXPECT_LT(timer.elapsed(), 1500);
    QCoreApplication::processEvents();
    // The click queued during the request was dropped, not held back for later.
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(settings.dialogs.shown.isEmpty()) << "no message while the program closes";

    // The same click outside a request does arrive.
    postClick(&send);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1);
}

}
