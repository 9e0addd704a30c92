// The service out of reach: one message for a request, silence for a poll.
#include "dictionary.h"
#include "language_state.h"
#include "send_sms_page.h"
#include "service_session.h"
#include "service_settings_fixture.h"
#include "translator.h"
#include "win1252.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// A loopback port on which nothing listens.
QString deadAddress()
{
    // Asks the system for a free port, then closes it, so that nothing listens on it when the test
    // connects.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("https://127.0.0.1:%1").arg(port);
}

TEST(ConnectionFailureTest, SignInShowsOneMessageAndChangesNothing)
{
    ServiceSettingsFixture settings(deadAddress());
    SendSmsPage page;
    page.userNameEdit()->setText(QStringLiteral("alice"));
    page.passwordEdit()->setText(QStringLiteral("secret"));

    // The sign-in button is found by its object name.
    page.findChild<QPushButton *>(QStringLiteral("ButtonLoginToSendalix"))->click();

    EXPECT_EQ(settings.dialogs.shown, QStringList { ServiceClient::connectionFailedMessage });
    EXPECT_FALSE(page.session().signedIn());
    EXPECT_EQ(page.passwordEdit()->text(), QStringLiteral("secret"));
}

TEST(ConnectionFailureTest, RequestReturnsFalseAndEmptyReply)
{
    ServiceSettingsFixture settings(deadAddress());
    ServiceClient client;
    const ServiceClient::Result result
        = client.SendServiceRequest(QStringLiteral("SMS COST"), { { 6, "351" } });
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.body.isEmpty());
    // The failed request also shows exactly one box.
    EXPECT_EQ(settings.dialogs.shown.size(), 1);
}

TEST(ConnectionFailureTest, MessageIsShownInTheUsersLanguage)
{
    ServiceSettingsFixture settings(deadAddress());
    const QString portuguese = QString::fromUtf8(
        "A liga\u00e7\u00e3o ao servidor Sendalix falhou.  Verifique a sua liga\u00e7\u00e3o \u00e0 internet.");
    // A translation file with the English text on its first line and the Portuguese one on the
    // next, written in Windows-1252 before the dictionary is loaded.
    ASSERT_TRUE(Win1252::writeLines(settings.folder.filePath(QStringLiteral("inglPort.tra")),
        { ServiceClient::connectionFailedMessage, portuguese }));
    LoadDictionary();
    LanguageState::instance().setLanguageIsEnglish(false);
    ServiceClient client;
    client.SendServiceRequest(QStringLiteral("SMS COST"), { { 6, "351" } });
    // The language and dictionary are restored before the check, so later tests start from English
    // with an empty dictionary even when this one fails.
    LanguageState::instance().reset();
    Dictionary::instance().clear();
    EXPECT_EQ(settings.dialogs.shown, QStringList { portuguese });
}

TEST(ConnectionFailureTest, PollFailsSilently)
{
    ServiceSettingsFixture settings(deadAddress());
    ServiceClient client;
    client.setPollCredentials(QStringLiteral("alice"), QStringLiteral("secret"));
    EXPECT_FALSE(client.PollRealtimeEvents().ok);
    // A REALTIME request sent through SendServiceRequest is as silent as PollRealtimeEvents.
    EXPECT_FALSE(client.SendServiceRequest(QStringLiteral("REALTIME")).ok);
    EXPECT_TRUE(settings.dialogs.shown.isEmpty());
}

TEST(ConnectionFailureTest, StoppedPollerRefusesAtOnce)
{
    ServiceSettingsFixture settings(deadAddress());
    ServiceClient client;
    // A poller stopped before its first poll fails that poll.
    client.stopRealtime();
    EXPECT_FALSE(client.PollRealtimeEvents().ok);
}

}
