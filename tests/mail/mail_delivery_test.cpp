#include "app_settings.h"
#include "fake_progress_display.h"
#include "form_photos_email.h"
#include "mail_delivery.h"
#include "mail_peers.h"
#include "scripted_dialogs.h"
#include "service_session.h"
#include "temp_app_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// mx1 takes nothing (nobody listens on 127.0.0.2); mx2 is the test's mail sink.
const QStringList records = {
    QStringLiteral("mx-host=good.test,mx2.mail.test,10"),
    QStringLiteral("mx-host=twomx.test,mx2.mail.test,20"),
    QStringLiteral("mx-host=twomx.test,mx1.mail.test,10"),
    QStringLiteral("mx-host=refusing.test,mx1.mail.test,10"),
    QStringLiteral("host-record=mx1.mail.test,127.0.0.2"),
    QStringLiteral("host-record=mx2.mail.test,127.0.0.1"),
    QStringLiteral("host-record=direct.test,127.0.0.1"),
};

class MailDeliveryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dns = std::make_unique<TestNameServer>(records);
        s_sink = std::make_unique<TestMailSink>();
    }
    static void TearDownTestSuite()
    {
        s_dns.reset();
        s_sink.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_dns->running())
            << "the test name server (dnsmasq) did not start: " << qPrintable(s_dns->error());
        ASSERT_TRUE(s_sink->running())
            << "the test mail server (aiosmtpd) did not start: " << qPrintable(s_sink->error());
        s_sink->clear();
        AppSettings::setText(QStringLiteral("MailNameServer"), QStringLiteral("127.0.0.1"));
        AppSettings::setText(QStringLiteral("MailNameServerPort"), QString::number(s_dns->port()));
        AppSettings::setText(QStringLiteral("MailSmtpPort"), QString::number(s_sink->port()));
    }

    static MailMessage message(const QString &sender)
    {
        MailMessage message;
        message.sender = sender;
        message.recipients = { { QStringLiteral("Bea"), QStringLiteral("bea@example.org") } };
        message.subject = QStringLiteral("Pictures");
        message.body = QStringLiteral("See attached.");
        return message;
    }

    QString writeFile(const QString &name, const QByteArray &content)
    {
        const QString path = QDir(m_files.path()).filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

    static inline std::unique_ptr<TestNameServer> s_dns;
    static inline std::unique_ptr<TestMailSink> s_sink;
    TempAppFolder m_folder;
    QTemporaryDir m_files;
};

QJsonObject parsed(const QString &file)
{
    return QJsonDocument::fromJson(ParsedMessage(file)).object();
}

QString sha256(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

}

TEST_F(MailDeliveryTest, CandidatesComeInAnswerOrderWithAddressesWhenThereIsNoExchanger)
{
    const MxLookup lookup({ QStringLiteral("127.0.0.1"), s_dns->port() }, std::chrono::seconds(10));
    EXPECT_EQ(lookup.candidates(QStringLiteral("twomx.test")),
        QStringList({ QStringLiteral("mx1.mail.test"), QStringLiteral("mx2.mail.test") }));
    EXPECT_EQ(lookup.candidates(QStringLiteral("direct.test")), QStringList { QStringLiteral("127.0.0.1") });
    EXPECT_EQ(lookup.candidates(QStringLiteral("nowhere.test")), QStringList());
}

// Each sender's domain routes differently; the message arrives exactly once or not at all.
TEST_F(MailDeliveryTest, RoutesByTheSenderDomain)
{
    struct Case {
        const char *sender;
        QString failure;
        int received;
    };
    const Case cases[] = {
        { "ana@good.test", {}, 1 },
        { "ana@direct.test", {}, 1 },
        { "ana@twomx.test", {}, 1 },
        { "ana@refusing.test", QStringLiteral("SENT TO SERVER FAILED of ana@refusing.test"), 0 },
        { "ana@nowhere.test", MailDelivery::noServers, 0 },
    };
    const MailDelivery delivery(MailDelivery::fromSettings());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sender);
        s_sink->clear();
        DeliveryProgress progress;
        EXPECT_EQ(delivery.deliver(message(QString::fromLatin1(c.sender)), 0, progress), c.failure);
        const QStringList files = s_sink->messageFiles();
        ASSERT_EQ(files.size(), c.received);
        if (c.received) {
            EXPECT_EQ(
                s_sink->envelopeRecipients(files.first()), QStringList { QStringLiteral("bea@example.org") });
        }
    }
}

TEST_F(MailDeliveryTest, ANameServerThatDoesNotAnswerFailsTheLookup)
{
    MailDelivery::Config config = MailDelivery::fromSettings();
    config.nameServer.port = FreeLoopbackPort();
    config.lookupDeadline = std::chrono::seconds(3);
    DeliveryProgress progress;
    EXPECT_EQ(MailDelivery(config).deliver(message(QStringLiteral("ana@good.test")), 0, progress),
        MailDelivery::lookupFailed);
}

// The image mail window of a signed-in user "ana" whose service mail domain is the given one.
struct SignedInWindow {
    explicit SignedInWindow(const QString &mailDomain)
    {
        AppSettings::setText(QStringLiteral("MailDomain1"), mailDomain);
        session.setSignedIn(true);
        session.setCredentialsProvider([] {
            return ServiceSession::Credentials { QStringLiteral("ana"), {} };
        });
        window.setSession(&session);
        QObject::connect(&window, &TFormPhotosEmail::actionDone, [this](const QString &a) { actions << a; });
    }
    void send() { window.findChild<QPushButton *>(QStringLiteral("ButtonSendBySendalix"))->click(); }

    ServiceSession session;
    ScriptedDialogs dialogs;
    FakeProgressDisplay display;
    TFormPhotosEmail window;
    QStringList actions;
};

// No exchanger to take the message, or Cancel pressed while a large attachment goes out: the
// user is told it was not sent.
TEST_F(MailDeliveryTest, TheWindowReportsAFailedOrCancelledDelivery)
{
    struct Case {
        const char *domain;
        qint64 attachmentBytes;
        bool cancel;
    };
    const Case cases[] = { { "nowhere.test", 1000, false }, { "good.test", 40 * 1024 * 1024, true } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.domain);
        SignedInWindow sender(QString::fromLatin1(c.domain));
        sender.display.cancelOnceMoving = c.cancel;
        sender.window.ShowForRecipients({ { QString(), QStringLiteral("bea@example.org") } });
        sender.window.addAttachment(
            writeFile(QStringLiteral("picture.jpg"), QByteArray(c.attachmentBytes, 'x')));

        sender.send();

        EXPECT_EQ(sender.dialogs.shown, QStringList { QStringLiteral("ERROR: message was not sent.") });
        EXPECT_TRUE(sender.actions.isEmpty());
        EXPECT_EQ(sender.display.shown, 1);
        EXPECT_EQ(sender.display.closed, 1);
        EXPECT_TRUE(s_sink->messageFiles().isEmpty());
        if (c.cancel) {
            ASSERT_FALSE(sender.display.positions.isEmpty());
            EXPECT_GT(sender.display.positions.last(), 0);
            EXPECT_LT(sender.display.positions.last(), 100);
        }
    }
}

// The whole path from the window: two images and accented names arrive as they were typed.
TEST_F(MailDeliveryTest, TheWindowDeliversAWholeMessageThroughTheService)
{
    const QByteArray first = QByteArray(3000, '\0') + "\xff\xd8 first";
    QByteArray second;
    for (int i = 0; i < 200000; ++i)
        second += char(i * 7919 % 256);
    SignedInWindow sender(QStringLiteral("good.test"));
    TFormPhotosEmail &window = sender.window;
    const QString subject = QStringLiteral("Férias em São Miguel\r\nBcc: intruso@example.org");
    window.ShowForRecipients({ { QStringLiteral("José Gonçalves"), QStringLiteral("jose@example.org") },
        { QString(), QStringLiteral("bea@example.org") } });
    window.findChild<QLineEdit *>(QStringLiteral("EditSubject"))->setText(subject);
    window.findChild<QPlainTextEdit *>(QStringLiteral("MemoBodyEmail"))
        ->setPlainText(QStringLiteral("Olá!\nAté já."));
    window.addAttachment(writeFile(QStringLiteral("praia.JPG"), first));
    window.addAttachment(writeFile(QStringLiteral("ilhéu \"azul\".png"), second));

    sender.send();

    EXPECT_EQ(sender.dialogs.shown, QStringList { QStringLiteral("Success: message was sent.") });
    EXPECT_EQ(sender.actions, QStringList { QStringLiteral("Images sent by e-mail") });
    const QStringList files = s_sink->messageFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(s_sink->envelopeRecipients(files.first()),
        QStringList({ QStringLiteral("jose@example.org"), QStringLiteral("bea@example.org") }));
    const QJsonObject received = parsed(files.first());
    ASSERT_FALSE(received.isEmpty()) << "the received message does not parse";
    EXPECT_EQ(received["defects"].toArray(), QJsonArray());
    EXPECT_EQ(received["type"].toString(), QStringLiteral("multipart/mixed"));
    EXPECT_EQ(received["subject"].toString(), subject);
    EXPECT_FALSE(received["headers"].toArray().contains(QStringLiteral("bcc")));
    EXPECT_EQ(received["from"].toString(), QStringLiteral("ana@good.test"));
    EXPECT_EQ(received["to"].toArray(),
        QJsonArray({ QJsonArray({ QStringLiteral("José Gonçalves"), QStringLiteral("jose@example.org") }),
            QJsonArray({ QString(), QStringLiteral("bea@example.org") }) }));
    EXPECT_EQ(received["body"].toString(), QStringLiteral("Olá!\nAté já."));
    const QJsonArray attachments = received["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_EQ(attachments[0]["filename"].toString(), QStringLiteral("praia.JPG"));
    EXPECT_EQ(attachments[0]["type"].toString(), QStringLiteral("image/jpg"));
    EXPECT_EQ(attachments[0]["sha256"].toString(), sha256(first));
    EXPECT_EQ(attachments[1]["filename"].toString(), QStringLiteral("ilhéu \"azul\".png"));
    EXPECT_EQ(attachments[1]["type"].toString(), QStringLiteral("image/png"));
    EXPECT_EQ(attachments[1]["sha256"].toString(), sha256(second));
}
