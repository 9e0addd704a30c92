// The Send SMS page and the sign-in panel, driven through their controls against the demo
// service over HTTPS on loopback.
#include "country_list.h"
#include "demo_service_process.h"
#include "fake_desktop.h"
#include "form_login_sendalix.h"
#include "send_sms_page.h"
#include "service_reply.h"
#include "service_session.h"
#include "service_settings_fixture.h"
#include "win1252.h"

#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

const QString alicePassword = QStringLiteral("alice-pass");

class SendSmsPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_demo = new DemoServiceProcess(
            { QStringLiteral("alice:") + alicePassword, QStringLiteral("bob:bob-pass") });
    }
    static void TearDownTestSuite()
    {
        delete s_demo;
        s_demo = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_demo->running()) << s_demo->error().toStdString();
        page.show();
    }

    template <typename T> T *control(const char *name)
    {
        T *found = page.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void click(const char *name) { control<QPushButton>(name)->click(); }
    void type(const char *name, const QString &text) { control<QLineEdit>(name)->setText(text); }
    QString text(const char *name) { return control<QLineEdit>(name)->text(); }

    void signIn(const QString &user, const QString &password)
    {
        type("EditUserSendalix", user);
        type("EditPasswordSendalix", password);
        click("ButtonLoginToSendalix");
    }

    static DemoServiceProcess *s_demo;
    ServiceSettingsFixture settings { s_demo->baseUrl(), s_demo->certificatePath() };
    FakeDesktop desktop;
    SendSmsPage page;
};

DemoServiceProcess *SendSmsPageTest::s_demo = nullptr;

QJsonObject lastOutboxLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    return QJsonDocument::fromJson(lines.last()).object();
}

TEST_F(SendSmsPageTest, MessageArrivesWithExactlyItsText)
{
    const QString message = QString::fromUtf8("Ol\xc3\xa1!\nfish & chips = 2 + 1 \xc3\xa7 \xe2\x82\xac");
    type("EditUserSendalix", QStringLiteral("alice"));
    type("EditPasswordSendalix", alicePassword);
    type("EditCountryPrefix", QStringLiteral("351"));
    type("EditDestinationNumber", QStringLiteral("912345678"));
    control<QPlainTextEdit>("MemoMessageContent")->setPlainText(message);

    click("BitBtn11");

    EXPECT_EQ(settings.dialogs.shown, QStringList { QStringLiteral("Message sent to +351 912345678") });
    const QJsonObject sent = lastOutboxLine(s_demo->outboxPath());
    EXPECT_EQ(sent.value(u"text").toString(), QString(message).replace(u'\n', QStringLiteral("\r\n")));
    EXPECT_EQ(sent.value(u"user").toString(), QStringLiteral("alice"));
    EXPECT_EQ(sent.value(u"prefix").toString(), QStringLiteral("351"));
    EXPECT_EQ(sent.value(u"number").toString(), QStringLiteral("912345678"));
    EXPECT_EQ(sent.value(u"sender").toString(), QString());
    // The form stays filled so the same message can go again.
    EXPECT_EQ(control<QPlainTextEdit>("MemoMessageContent")->toPlainText(), message);
}

TEST_F(SendSmsPageTest, MessageWithWrongPasswordIsRefusedByTheService)
{
    type("EditUserSendalix", QStringLiteral("alice"));
    type("EditPasswordSendalix", QStringLiteral("wrong"));
    type("EditCountryPrefix", QStringLiteral("351"));
    type("EditDestinationNumber", QStringLiteral("1"));
    control<QPlainTextEdit>("MemoMessageContent")->setPlainText(QStringLiteral("x"));
    const QJsonObject before = lastOutboxLine(s_demo->outboxPath());

    click("BitBtn11");

    EXPECT_EQ(settings.dialogs.shown,
        QStringList { QStringLiteral("Not sent User name and password are not valid.") });
    EXPECT_EQ(lastOutboxLine(s_demo->outboxPath()), before);
}

TEST_F(SendSmsPageTest, MissingFieldsAreAskedForInOrder)
{
    struct Case {
        QString prefix, number, text, message;
        const char *focused;
    };
    const Case cases[] = {
        { "  ", "1", "x", "Input the country prefix", "EditCountryPrefix" },
        { "351", "   ", "x", "Input the destination number", "EditDestinationNumber" },
        { "351", "1", " \n ", "Input the text message", "MemoMessageContent" },
    };
    for (const Case &c : cases) {
        settings.dialogs.shown.clear();
        type("EditCountryPrefix", c.prefix);
        type("EditDestinationNumber", c.number);
        control<QPlainTextEdit>("MemoMessageContent")->setPlainText(c.text);
        click("BitBtn11");
        EXPECT_EQ(settings.dialogs.shown, QStringList { c.message });
        EXPECT_EQ(page.focusWidget() ? page.focusWidget()->objectName() : QString(),
            QString::fromLatin1(c.focused));
    }
}

TEST_F(SendSmsPageTest, ShowCostAnswersWithThePrice)
{
    type("EditCountryPrefix", QStringLiteral("351"));
    click("BitBtn12");
    EXPECT_EQ(settings.dialogs.shown,
        QStringList { QStringLiteral("Cost 5 euro cents per message to Portugal (+351)") });
}

TEST_F(SendSmsPageTest, RefusedSignInShowsMessageAndClearsPassword)
{
    signIn(QStringLiteral("alice"), QStringLiteral("not-her-password"));

    EXPECT_EQ(settings.dialogs.shown,
        QStringList {
            QStringLiteral("User name and password are not valid. Wait 10 seconds and try again.") });
    EXPECT_FALSE(page.session().signedIn());
    EXPECT_TRUE(text("EditPasswordSendalix").isEmpty());
    EXPECT_EQ(page.focusWidget(), control<QLineEdit>("EditPasswordSendalix"));
    EXPECT_FALSE(control<QLabel>("LabelWelcome")->isVisible());
}

TEST_F(SendSmsPageTest, SignInThenSignOut)
{
    QStringList actions;
    QObject::connect(&page.session(), &ServiceSession::actionDone, [&](const QString &a) { actions << a; });
    int entered = 0;
    QObject::connect(&page.session(), &ServiceSession::enteredSignedInState, [&] { ++entered; });

    signIn(QStringLiteral("alice"), alicePassword);

    EXPECT_TRUE(settings.dialogs.shown.isEmpty());
    EXPECT_TRUE(page.session().signedIn());
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(control<QPushButton>("ButtonLoginToSendalix")->text(), QStringLiteral("Logout from Sendalix"));
    EXPECT_FALSE(control<QWidget>("Panel16")->isVisible());
    EXPECT_FALSE(control<QPushButton>("ButtonNewUser")->isVisible());
    EXPECT_FALSE(control<QPushButton>("Button51")->isVisible());
    EXPECT_EQ(control<QLabel>("LabelWelcome")->text(), QStringLiteral("Welcome, alice"));
    EXPECT_TRUE(control<QLabel>("Label33")->isVisible());
    ASSERT_TRUE(control<QPushButton>("BitBtnCheckChargeAccount")->isVisible());

    click("BitBtnCheckChargeAccount");
    ASSERT_EQ(desktop.openedUrls.size(), 1);
    EXPECT_EQ(desktop.openedUrls[0].toString(),
        s_demo->baseUrl() + QStringLiteral("/account.html?h2=alice&h4=@English"));

    click("ButtonLoginToSendalix");
    EXPECT_FALSE(page.session().signedIn());
    EXPECT_TRUE(text("EditPasswordSendalix").isEmpty());
    EXPECT_FALSE(control<QPushButton>("BitBtnCheckChargeAccount")->isVisible());
    EXPECT_FALSE(control<QLabel>("LabelWelcome")->isVisible());
    EXPECT_TRUE(control<QWidget>("Panel16")->isVisible());
    EXPECT_EQ(control<QPushButton>("ButtonLoginToSendalix")->text(), QStringLiteral("Login to Sendalix"));
    EXPECT_EQ(
        actions, (QStringList { QStringLiteral("User is Logged in"), QStringLiteral("User is Logged out") }));
}

TEST_F(SendSmsPageTest, EnterInPasswordBoxSignsIn)
{
    type("EditUserSendalix", QStringLiteral("bob"));
    type("EditPasswordSendalix", QStringLiteral("bob-pass"));
    Q_EMIT control<QLineEdit>("EditPasswordSendalix")->returnPressed();
    EXPECT_TRUE(page.session().signedIn());
}

TEST_F(SendSmsPageTest, ForgotPasswordMessages)
{
    struct Case {
        QString user, message;
    };
    const Case cases[] = {
        { "  ", "Input the user name" },
        { "nobody-here", "No password was found" },
        { "alice", "The password was sent to you by e-mail." },
    };
    for (const Case &c : cases) {
        settings.dialogs.shown.clear();
        type("EditUserSendalix", c.user);
        click("Button51");
        EXPECT_EQ(settings.dialogs.shown, QStringList { c.message }) << c.user.toStdString();
    }
}

TEST_F(SendSmsPageTest, SignInWindowUsesTheRememberedName)
{
    type("EditUserSendalix", QStringLiteral("alice"));
    bool passwordFocused = false;
    QTimer::singleShot(0, [&] {
        TFormLoginSendalix *window = page.loginWindow();
        auto *password = window->findChild<QLineEdit *>(QStringLiteral("EditPasswordSendalix"));
        passwordFocused = window->focusWidget() == password;
        password->setText(alicePassword);
        window->findChild<QPushButton *>(QStringLiteral("Button8"))->click();
    });

    EXPECT_TRUE(page.EnsureSignedIn());
    EXPECT_TRUE(passwordFocused);
    EXPECT_FALSE(page.loginWindow()->isVisible());
    // Signed in already: no window.
    EXPECT_TRUE(page.session().EnsureSignedIn());
}

TEST_F(SendSmsPageTest, SignInWindowForgotPasswordUsesItsOwnName)
{
    QTimer::singleShot(0, [&] {
        TFormLoginSendalix *window = page.loginWindow();
        window->findChild<QLineEdit *>(QStringLiteral("EditUserSendalix"))->setText(QStringLiteral("alice"));
        window->findChild<QPushButton *>(QStringLiteral("Button51"))->click();
        window->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    });

    EXPECT_FALSE(page.EnsureSignedIn());
    EXPECT_EQ(
        settings.dialogs.shown, QStringList { QStringLiteral("The password was sent to you by e-mail.") });
    EXPECT_EQ(text("EditUserSendalix"), QStringLiteral("alice"));
}

TEST_F(SendSmsPageTest, UntrustedCertificateIsRefusedAndSaidSoInTheUsersLanguage)
{
    AppSettings::setText(QStringLiteral("ExtraCaFile"), QString());
    signIn(QStringLiteral("alice"), alicePassword);
    EXPECT_FALSE(page.session().signedIn());
    EXPECT_EQ(settings.dialogs.shown, QStringList { ServiceClient::certificateFailedMessage });
}

TEST_F(SendSmsPageTest, PollsRelayACallOverHttps)
{
    ServiceClient alice;
    alice.setPollCredentials(QStringLiteral("alice"), alicePassword);
    const ServiceClient::Result idle = alice.PollRealtimeEvents();
    ASSERT_TRUE(idle.ok);
    EXPECT_EQ(ParseServiceReply(idle.body).m, QString());

    ServiceClient bob;
    const ServiceClient::Result ringing = bob.SendServiceRequest(QStringLiteral("CALL"),
        { { 2, "bob" }, { 3, "bob-pass" }, { 4, "HTML" }, { 6, "alice" }, { 7, "bob" } });
    ASSERT_TRUE(ringing.ok);
    EXPECT_EQ(ParseServiceReply(ringing.body).m, QString());

    const ServiceReply event = ParseServiceReply(alice.PollRealtimeEvents().body);
    EXPECT_EQ(event.m, QStringLiteral("Answer Call"));
    EXPECT_EQ(event.m2.mid(36), QStringLiteral("bob"));
    EXPECT_TRUE(settings.dialogs.shown.isEmpty());
}

TEST_F(SendSmsPageTest, DemoServiceRefusesBadRequestsAndKeepsServing)
{
    HttpConnection connection;
    connection.setExtraCaFile(s_demo->certificatePath());
    const QString url = s_demo->baseUrl() + QStringLiteral("/dllFunctionAsp.html");
    const QByteArray type = "application/x-www-form-urlencoded";

    EXPECT_EQ(connection.post(url, "h1=%ZZ", type).status, 400);
    EXPECT_EQ(connection.post(url, "h1=LOGIN&h2=" + QByteArray(200 * 1024, 'a'), type).status, 413);
    EXPECT_EQ(connection.post(url, QByteArray("h1=\0\0\xff", 6), type).status, 400);
    const HttpConnection::Response fine = connection.post(url, "h1=SMS%20COST&h6=44", type);
    EXPECT_TRUE(fine.ok);
    EXPECT_EQ(ParseServiceReply(QString::fromLatin1(fine.body)).m, QStringLiteral("Cost"));
}

TEST_F(SendSmsPageTest, CountryPickerFillsThePrefix)
{
    const QString path = settings.folder.filePath(QStringLiteral("countries.txt"));
    ASSERT_TRUE(Win1252::writeLines(path,
        { QStringLiteral("header"), QStringLiteral("Portugal"), QStringLiteral("351"),
            QStringLiteral("Angola"), QStringLiteral("244") }));
    page.setCountries(CountryList::load(path));
    auto *picker = control<QComboBox>("ComboBox1");
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("Angola"));

    picker->setCurrentIndex(picker->findText(QStringLiteral("Portugal")));
    EXPECT_EQ(text("EditCountryPrefix"), QStringLiteral("351"));
    picker->setEditText(QStringLiteral("Atlantis"));
    EXPECT_EQ(text("EditCountryPrefix"), QStringLiteral("351"));

    page.fillFromContact(QStringLiteral("Angola"), QStringLiteral("00244"), QStringLiteral("923"));
    EXPECT_EQ(picker->currentText(), QStringLiteral("Angola"));
    EXPECT_EQ(text("EditCountryPrefix"), QStringLiteral("00244"));
    EXPECT_EQ(text("EditDestinationNumber"), QStringLiteral("923"));
}

}
