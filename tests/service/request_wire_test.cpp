// What goes on the wire: the exact body, headers and cookies of the requests.
#include "capture_server.h"
#include "service_client.h"
#include "service_settings_fixture.h"

#include <gtest/gtest.h>

namespace {

struct WireCase {
    const char *name;
    QString operation;
    ServiceArgs args;
    QByteArray body;
};

class RequestWireTest : public ::testing::TestWithParam<WireCase> {
protected:
    CaptureServer server;
    ServiceSettingsFixture settings { server.baseUrl() };
    ServiceClient client;
};

TEST_P(RequestWireTest, PostsExactBody)
{
    const WireCase &c = GetParam();
    const ServiceClient::Result result = client.SendServiceRequest(c.operation, c.args);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(server.lastBody().toStdString(), c.body.toStdString());
    EXPECT_TRUE(settings.dialogs.shown.isEmpty());
}

const QString user = QStringLiteral("ana");

INSTANTIATE_TEST_SUITE_P(Cases, RequestWireTest,
    ::testing::Values(WireCase { "EveryArgumentEmpty", "SMS COST", {}, "h1=SMS%20COST&h4=%40English" },
        WireCase { "H4WithAtSentUnchanged", "X", { { 4, "a@b" } }, "h1=X&h4=a%40b" },
        WireCase { "H4HtmlGetsSuffix", "X", { { 4, "HTML" } }, "h1=X&h4=HTML%40English" },
        WireCase {
            "BlanksSentEmptyLeftOut", "X", { { 2, "" }, { 5, "  " } }, "h1=X&h4=%40English&h5=%20%20" },
        WireCase { "AscendingOrder", "X", { { 9, "nine" }, { 2, "two" }, { 16, "last" } },
            "h1=X&h2=two&h4=%40English&h9=nine&h16=last" },
        WireCase { "EscapesLineBreakAndSeparators", "X", { { 8, "a\r\nb&c=d+e f" } },
            "h1=X&h4=%40English&h8=a%0D%0Ab%26c%3Dd%2Be%20f" },
        WireCase { "Windows1252Bytes", "X", { { 8, QString::fromUtf8("\xc3\xa7\xe2\x82\xac") } },
            "h1=X&h4=%40English&h8=%E7%80" },
        WireCase { "UnencodableBecomesQuestionMark", "X", { { 8, QString::fromUtf8("\xce\xa9") } },
            "h1=X&h4=%40English&h8=%3F" },
        WireCase { "UnreservedKept", "X", { { 5, "Az09-_.~" } }, "h1=X&h4=%40English&h5=Az09-_.~" },
        WireCase { "LoginWithEmptyPassword", "LOGIN",
            { { 2, "ana" }, { 3, "" }, { 8, "DO NOT GENERATE MENU" } },
            "h1=LOGIN&h2=ana&h4=%40English&h8=DO%20NOT%20GENERATE%20MENU" }),
    [](const ::testing::TestParamInfo<WireCase> &info) { return std::string(info.param.name); });

class RequestTransportTest : public ::testing::Test {
protected:
    CaptureServer server;
    ServiceSettingsFixture settings { server.baseUrl() };
    ServiceClient client;
};

TEST_F(RequestTransportTest, HeadersAndLanguageOfTheMoment)
{
    QString language = QStringLiteral("English");
    client.setLanguageProvider([&] { return language; });
    ASSERT_TRUE(client.SendServiceRequest(QStringLiteral("X")).ok);
    language = QStringLiteral("Portuguese");
    ASSERT_TRUE(client.SendServiceRequest(QStringLiteral("X")).ok);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].accept, "text/html, */*");
    EXPECT_EQ(requests[0].userAgent, "Sendalix SMS Sender");
    EXPECT_EQ(requests[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[1].body.toStdString(), "h1=X&h4=%40Portuguese");
}

TEST_F(RequestTransportTest, ReplyIsReadAsWindows1252)
{
    server.reply = "m=\"Ol\xe1\" m2=\"\x80\"";
    const ServiceClient::Result result = client.SendServiceRequest(QStringLiteral("X"));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.body, QString::fromUtf8("m=\"Ol\xc3\xa1\" m2=\"\xe2\x82\xac\""));
    EXPECT_EQ(result.contentType, QStringLiteral("text/html"));
}

TEST_F(RequestTransportTest, ErrorStatusAndRedirectAreFailures)
{
    for (const int status : { 500, 302 }) {
        server.status = status;
        server.location = status == 302 ? "/elsewhere" : "";
        settings.dialogs.shown.clear();
        const ServiceClient::Result result = client.SendServiceRequest(QStringLiteral("LOGIN"));
        EXPECT_FALSE(result.ok) << status;
        EXPECT_TRUE(result.body.isEmpty()) << status;
        EXPECT_EQ(settings.dialogs.shown, QStringList { ServiceClient::serviceFailedMessage }) << status;
    }
    EXPECT_EQ(server.requests().size(), 2); // no redirect followed
}

TEST_F(RequestTransportTest, EachConnectionKeepsItsOwnCookies)
{
    server.setCookie = "session=abc";
    ASSERT_TRUE(client.SendServiceRequest(QStringLiteral("LOGIN")).ok);
    server.setCookie.clear();
    ASSERT_TRUE(client.SendServiceRequest(QStringLiteral("X")).ok);
    client.setPollCredentials(QStringLiteral("ana"), QString());
    ASSERT_TRUE(client.PollRealtimeEvents().ok);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[1].cookie, "session=abc");
    EXPECT_EQ(requests[2].cookie, "");
}

TEST_F(RequestTransportTest, PollSendsFourFieldsWithoutTheProgramsUserAgent)
{
    client.setPollCredentials(QString(), QString());
    const ServiceClient::Result result = client.PollRealtimeEvents();
    ASSERT_TRUE(result.ok);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].body.toStdString(), "h1=REALTIME&h2=&h3=&h4=HTML%40English");
    EXPECT_NE(requests[0].userAgent, "Sendalix SMS Sender");
    EXPECT_TRUE(settings.dialogs.shown.isEmpty());
}

TEST_F(RequestTransportTest, PollReadsCredentialsHandedOver)
{
    client.setPollCredentials(QStringLiteral("ana"), QString::fromUtf8("p\xc3\xa1ss&"));
    ASSERT_TRUE(client.PollRealtimeEvents().ok);
    EXPECT_EQ(server.lastBody().toStdString(), "h1=REALTIME&h2=ana&h3=p%E1ss%26&h4=HTML%40English");
}

}
