// The fields the Send SMS page puts on the wire, seen by a capture server.
#include "capture_server.h"
#include "send_sms_page.h"
#include "service_session.h"
#include "service_settings_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class PageWireTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        page.userNameEdit()->setText(QStringLiteral("ana"));
        page.passwordEdit()->setText(QStringLiteral("pw"));
        page.countryPrefixEdit()->setText(QStringLiteral("351"));
    }
    void click(const char *name) { page.findChild<QPushButton *>(QString::fromLatin1(name))->click(); }

    CaptureServer server;
    ServiceSettingsFixture settings { server.baseUrl() };
    SendSmsPage page;
};

TEST_F(PageWireTest, ShowCostSendsTheUserOnlyWhenSignedIn)
{
    click("BitBtn12");
    EXPECT_EQ(server.lastBody().toStdString(), "h1=SMS%20COST&h3=pw&h4=HTML%40English&h6=351");
    page.EnterSignedInState();
    click("BitBtn12");
    EXPECT_EQ(server.lastBody().toStdString(), "h1=SMS%20COST&h2=ana&h3=pw&h4=HTML%40English&h6=351");
    EXPECT_EQ(settings.dialogs.shown, (QStringList { QStringLiteral("OK fine"), QStringLiteral("OK fine") }));
}

TEST_F(PageWireTest, SendMessageSendsTheBoxesEvenSignedOut)
{
    page.findChild<QLineEdit *>(QStringLiteral("EditDestinationNumber"))->setText(QStringLiteral(" 912 "));
    page.findChild<QPlainTextEdit *>(QStringLiteral("MemoMessageContent"))
        ->setPlainText(QStringLiteral("a\nb"));
    click("BitBtn11");
    EXPECT_EQ(server.lastBody().toStdString(),
        "h1=SEND%20SMS&h2=ana&h3=pw&h4=HTML%40English&h6=351&h7=%20912%20&h8=a%0D%0Ab");
}

TEST_F(PageWireTest, ReplyWithoutKeysShowsASingleBlank)
{
    server.reply = "<html>Service busy</html>";
    click("BitBtn12");
    EXPECT_EQ(settings.dialogs.shown, QStringList { QStringLiteral(" ") });
}

}

namespace {

struct MarkerCase {
    const char *name;
    std::string reply;
    bool signedIn;
};

class LoginMarkerTest : public ::testing::TestWithParam<MarkerCase> {
protected:
    CaptureServer server;
    ServiceSettingsFixture settings { server.baseUrl() };
    SendSmsPage page;
};

TEST_P(LoginMarkerTest, OnlyTheExactMarkerRefuses)
{
    server.reply = GetParam().reply;
    page.userNameEdit()->setText(QStringLiteral("ana"));
    page.ButtonLoginToSendalixClick();
    EXPECT_EQ(page.session().signedIn(), GetParam().signedIn);
    EXPECT_EQ(server.lastBody().toStdString(), "h1=LOGIN&h2=ana&h4=%40English&h8=DO%20NOT%20GENERATE%20MENU");
}

INSTANTIATE_TEST_SUITE_P(Cases, LoginMarkerTest,
    ::testing::Values(MarkerCase { "LowerCaseSignsIn", "login failed", true },
        MarkerCase { "InsideOtherTextRefuses", "<b>xLogin failedy</b>", false },
        MarkerCase { "ErrorPageSignsIn", "<html>oops</html>", true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ForgotPasswordWireTest, NoEmailWinsOverNoPassword)
{
    CaptureServer server;
    ServiceSettingsFixture settings { server.baseUrl() };
    SendSmsPage page;
    server.reply = "no email, NO PASSWORD";
    page.userNameEdit()->setText(QStringLiteral(" ana "));
    page.Button51Click();
    EXPECT_EQ(server.lastBody().toStdString(), "h1=Send%20Password%20by%20Mail&h4=%40English&h5=%20ana%20");
    EXPECT_EQ(settings.dialogs.shown, QStringList { QStringLiteral("The e-mail address was not found") });
}

}
