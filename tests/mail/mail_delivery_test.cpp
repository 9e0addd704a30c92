/*
 * Exercises mail delivery against local servers: a test name server fed the records below, and
 * mail sinks on several loopback addresses that share one port. The suite starts the servers once.
 * Each test's SetUp checks that they run, empties the sinks whose mail it counts, and points the
 * name server and SMTP port settings at them, so MailDelivery::fromSettings uses them. The lower
 * tests call MxLookup and MailDelivery::deliver directly and check the DeliveryReport. The window
 * tests drive TFormPhotosEmail through SignedInWindow, then check its dialogs, its actions and
 * what the sink received.
 */
#include "app_settings.h"
#include "fake_progress_display.h"
#include "form_photos_email.h"
#include "mail_delivery.h"
#include "mail_peers.h"
#include "scripted_dialogs.h"
#include "service_session.h"
#include "temp_app_folder.h"
#include "use_portuguese.h"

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
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

// mx1 takes nothing (nobody listens on 127.0.0.2); mx2 is the test's mail sink. On the same port
// as the sink, other loopback addresses hold a backup that also takes mail, a server that stalls
// once it has the whole message, one that never greets and one that refuses some recipients.
const QStringList records = {
    QStringLiteral("mx-host=good.test,mx2.mail.test,10"),
    QStringLiteral("mx-host=twomx.test,mx2.mail.test,20"),
    QStringLiteral("mx-host=twomx.test,mx1.mail.test,10"),
    QStringLiteral("mx-host=refusing.test,mx1.mail.test,10"),
    QStringLiteral("mx-host=backupfirst.test,backup.mail.test,20"),
    QStringLiteral("mx-host=backupfirst.test,mx2.mail.test,10"),
    QStringLiteral("mx-host=backuplast.test,mx2.mail.test,10"),
    QStringLiteral("mx-host=backuplast.test,backup.mail.test,20"),
    QStringLiteral("mx-host=stallfirst.test,stall.mail.test,10"),
    QStringLiteral("mx-host=stallfirst.test,mx2.mail.test,20"),
    QStringLiteral("mx-host=stalling.test,stall.mail.test,10"),
    QStringLiteral("mx-host=silent.test,silent.mail.test,10"),
    QStringLiteral("mx-host=picky.test,picky.mail.test,10"),
    QStringLiteral("host-record=mx1.mail.test,127.0.0.2"),
    QStringLiteral("host-record=mx2.mail.test,127.0.0.1"),
    QStringLiteral("host-record=backup.mail.test,127.0.0.3"),
    QStringLiteral("host-record=stall.mail.test,127.0.0.4"),
    QStringLiteral("host-record=silent.mail.test,127.0.0.5"),
    QStringLiteral("host-record=picky.mail.test,127.0.0.6"),
    QStringLiteral("host-record=direct.test,127.0.0.1"),
};

class MailDeliveryTest : public ::testing::Test {
protected:
    // s_sink is created first because its port is reused for every other server. Delivery connects
    // to whichever address the lookup returns, always on the single MailSmtpPort set in SetUp, so
    // each behaviour needs its own loopback address rather than its own port.
    static void SetUpTestSuite()
    {
        s_dns = std::make_unique<TestNameServer>(records);
        s_sink = std::make_unique<TestMailSink>();
        const int port = s_sink->port();
        s_backup = std::make_unique<TestMailSink>(
            QStringLiteral("SaveToFolder"), QStringLiteral("127.0.0.3"), port);
        s_stall = std::make_unique<TestMailSink>(
            QStringLiteral("StallAfterData"), QStringLiteral("127.0.0.4"), port);
        s_picky
            = std::make_unique<TestMailSink>(QStringLiteral("RefuseSome"), QStringLiteral("127.0.0.6"), port);
        // Connections wait in its backlog: nobody ever greets them.
        s_silent = std::make_unique<QTcpServer>();
        // The result of listen is not checked here; SetUp asserts isListening, so a failure shows
        // up in each test instead.
        s_silent->listen(QHostAddress(QStringLiteral("127.0.0.5")), quint16(port));
    }
    // Destroys the servers when the suite ends rather than leaving them to static destruction.
    static void TearDownTestSuite()
    {
        s_dns.reset();
        s_sink.reset();
        s_backup.reset();
        s_stall.reset();
        s_picky.reset();
        s_silent.reset();
    }

    // Fails the test before any delivery if a server is missing, with the server's own error text.
    // Then resets the sinks and writes the settings that fromSettings reads.
    void SetUp() override
    {
        ASSERT_TRUE(s_dns->running())
            << "the test name server (dnsmasq) did not start: " << qPrintable(s_dns->error());
        // s_stall is checked here but is left out of the clearing below, because no test counts
        // its messages.
        for (const TestMailSink *sink : { s_sink.get(), s_backup.get(), s_stall.get(), s_picky.get() })
            ASSERT_TRUE(sink->running())
                << "a test mail server (aiosmtpd) did not start: " << qPrintable(sink->error());
        ASSERT_TRUE(s_silent->isListening());
        for (TestMailSink *sink : { s_sink.get(), s_backup.get(), s_picky.get() })
            sink->clear();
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

    // Puts the file in this test's own temporary folder and returns its full path, ready for
    // addAttachment. Writing the same name twice in one test replaces the content.
    QString writeFile(const QString &name, const QByteArray &content)
    {
        const QString path = QDir(m_files.path()).filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

    // Shared by every test in the suite; only SetUpTestSuite and TearDownTestSuite create and
    // destroy them.
    static inline std::unique_ptr<TestNameServer> s_dns;
    static inline std::unique_ptr<TestMailSink> s_sink;
    static inline std::unique_ptr<TestMailSink> s_backup;
    static inline std::unique_ptr<TestMailSink> s_stall;
    static inline std::unique_ptr<TestMailSink> s_picky;
    static inline std::unique_ptr<QTcpServer> s_silent;
    TempAppFolder m_folder;
    QTemporaryDir m_files;
};

// If ParsedMessage's output is not valid JSON, fromJson gives a null document whose object() is
// empty, which the whole-message test reports as an unparsable message.
QJsonObject parsed(const QString &file)
{
    return QJsonDocument::fromJson(ParsedMessage(file)).object();
}

// Lowercase hex, in the same form as the attachment "sha256" field it is compared with.
QString sha256(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

using Outcome = DeliveryReport::Outcome;

}

// backupfirst.test and backuplast.test list their records in opposite orders, yet both must give
// mx2 (10) before backup (20), so order comes from preference, not record order. twomx.test gives
// mx1 (10) then mx2 (20). direct.test has no exchanger, only an address record, so its address is
// the candidate. nowhere.test has neither, so the list is empty.
TEST_F(MailDeliveryTest, CandidatesComeMostPreferredFirstWithAddressesWhenThereIsNoExchanger)
{
    // The lookup gets the test name server's address and port and a 10 second deadline.
    const MxLookup lookup({ QStringLiteral("127.0.0.1"), s_dns->port() }, std::chrono::seconds(10));
    for (const char *domain : { "backupfirst.test", "backuplast.test" }) {
        EXPECT_EQ(lookup.candidates(QString::fromLatin1(domain)),
            QStringList({ QStringLiteral("mx2.mail.test"), QStringLiteral("backup.mail.test") }))
            << domain;
    }
    EXPECT_EQ(lookup.candidates(QStringLiteral("twomx.test")),
        QStringList({ QStringLiteral("mx1.mail.test"), QStringLiteral("mx2.mail.test") }));
    EXPECT_EQ(lookup.candidates(QStringLiteral("direct.test")), QStringList { QStringLiteral("127.0.0.1") });
    EXPECT_EQ(lookup.candidates(QStringLiteral("nowhere.test")), QStringList());
}

// Each sender's domain routes differently; the message arrives exactly once, at the preferred
// exchanger that answers, or not at all with the reason.
TEST_F(MailDeliveryTest, RoutesByTheSenderDomainInPreferenceOrder)
{
    // attempts holds one line for each exchanger that failed before the outcome, in the order they
    // were tried.
    struct Case {
        const char *sender;
        Outcome outcome;
        int received;
        QStringList attempts;
    };
    const Case cases[] = {
        { "ana@good.test", Outcome::Sent, 1, {} },
        { "ana@direct.test", Outcome::Sent, 1, {} },
        { "ana@twomx.test", Outcome::Sent, 1, { QStringLiteral("mx1.mail.test: could not be reached") } },
        { "ana@backupfirst.test", Outcome::Sent, 1, {} },
        { "ana@backuplast.test", Outcome::Sent, 1, {} },
        { "ana@refusing.test", Outcome::NotTaken, 0,
            { QStringLiteral("mx1.mail.test: could not be reached") } },
        { "ana@nowhere.test", Outcome::NoServers, 0, {} },
    };
    // One const delivery serves every case; only the sender changes between calls.
    const MailDelivery delivery(MailDelivery::fromSettings());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sender);
        s_sink->clear();
        DeliveryProgress progress;
        const DeliveryReport report = delivery.deliver(message(QString::fromLatin1(c.sender)), 0, progress);
        EXPECT_EQ(report.outcome, c.outcome);
        EXPECT_EQ(report.attempts, c.attempts);
        EXPECT_EQ(report.domain, QString::fromLatin1(c.sender).section(u'@', 1));
        const QStringList files = s_sink->messageFiles();
        ASSERT_EQ(files.size(), c.received);
        if (c.received) {
            EXPECT_EQ(
                s_sink->envelopeRecipients(files.first()), QStringList { QStringLiteral("bea@example.org") });
        }
        // The backup is never reached, because mx2 ranks first for both backup domains and
        // answers.
        EXPECT_TRUE(s_backup->messageFiles().isEmpty());
    }
}

// With the lookup aimed at the port FreeLoopbackPort returns, the 3 second lookup deadline ends
// the attempt, giving LookupFailed rather than NoServers.
TEST_F(MailDeliveryTest, ANameServerThatDoesNotAnswerFailsTheLookup)
{
    MailDelivery::Config config = MailDelivery::fromSettings();
    config.nameServer.port = FreeLoopbackPort();
    config.lookupDeadline = std::chrono::seconds(3);
    DeliveryProgress progress;
    EXPECT_EQ(MailDelivery(config).deliver(message(QStringLiteral("ana@good.test")), 0, progress).outcome,
        Outcome::LookupFailed);
}

// An exchanger that takes the whole message and then says nothing holds the delivery no longer
// than its deadline; the next one gets the message.
TEST_F(MailDeliveryTest, AStalledExchangerGivesWayWithinItsDeadline)
{
    MailDelivery::Config config = MailDelivery::fromSettings();
    config.smtpDeadline = std::chrono::seconds(3);
    DeliveryProgress progress;
    QElapsedTimer clock;
    clock.start();
    const DeliveryReport report
        = MailDelivery(config).deliver(message(QStringLiteral("ana@stallfirst.test")), 0, progress);
    // The deadline is the exchanger's 3 s and 2 s for the upload of an empty message.
    EXPECT_LT(clock.elapsed(), 8000);
    // The 8000 ms bound leaves 3 s beyond the 5 s deadline for connecting and delivering to mx2,
    // which must then hold exactly one message.
    EXPECT_EQ(report.outcome, Outcome::Sent);
    EXPECT_EQ(s_sink->messageFiles().size(), 1);
}

// Cancel ends the delivery at once whatever it waits for: the name server, an exchanger's
// greeting, or its answer to a whole message.
TEST_F(MailDeliveryTest, CancelEndsTheDeliveryWithinTwoSecondsInEveryPhase)
{
    // deadNameServer sends the lookup to the silent socket below. waitForMessage delays the cancel
    // until progress shows bytes sent. maybeSent is expected only when the cancel comes after the
    // whole message went out.
    struct Case {
        const char *phase;
        const char *sender;
        bool deadNameServer;
        bool waitForMessage;
        bool maybeSent;
    };
    const Case cases[] = {
        { "look-up", "ana@good.test", true, false, false },
        { "greeting", "ana@silent.test", false, false, false },
        { "answer to the message", "ana@stalling.test", false, true, true },
    };
    // A name server that takes every question and answers none.
    QUdpSocket silentNameServer;
    // Port 0 lets the system pick a free port. The socket is never read, so questions reach it and
    // get no answer.
    ASSERT_TRUE(silentNameServer.bind(QHostAddress::LocalHost, 0));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phase);
        MailDelivery::Config config = MailDelivery::fromSettings();
        if (c.deadNameServer)
            config.nameServer.port = silentNameServer.localPort();
        const MailDelivery delivery(config);
        DeliveryProgress progress;
        DeliveryReport report;
        std::atomic<bool> done = false;
        // deliver blocks, so it runs on a worker thread while this thread waits and cancels.
        // report and progress are shared by reference; done is atomic because both threads touch
        // it.
        std::thread worker([&] {
            report = delivery.deliver(message(QString::fromLatin1(c.sender)), 0, progress);
            done = true;
        });
        // The stalling server takes the whole small message at once.
        if (c.waitForMessage) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return progress.sent > 0; }, 10000));
        }
        // The 700 ms pause puts the delivery well inside its phase. done still being false shows
        // that it had not ended on its own.
        QTest::qWait(700);
        EXPECT_FALSE(done);
        QElapsedTimer clock;
        clock.start();
        // The cancel comes from the main thread while the worker is still inside deliver, and the
        // worker must notice it within 2 s.
        progress.requestCancel();
        const bool endedInTime = QTest::qWaitFor([&] { return done.load(); }, 2000);
        // Joining before reading report means the worker's last write has finished.
        worker.join();
        EXPECT_TRUE(endedInTime) << "ended after " << clock.elapsed() << " ms";
        EXPECT_EQ(report.outcome, Outcome::Cancelled);
        EXPECT_EQ(report.maybeSent, c.maybeSent);
    }
}

// A refused recipient does not cost the others their mail, and is named.
TEST_F(MailDeliveryTest, RefusedRecipientsAreNamedAndTheOthersGetTheMail)
{
    MailMessage mail = message(QStringLiteral("ana@picky.test"));
    const QString refusal = QStringLiteral("refused-rui@example.org: 550 5.1.1 No such user here");
    const MailDelivery delivery(MailDelivery::fromSettings());
    DeliveryProgress progress;

    // The recipients are now bea, who is accepted, and refused-rui, whom the picky server refuses
    // with 550. One acceptance is enough for Sent, with the refusal listed.
    mail.recipients << MailRecipient { QStringLiteral("Rui"), QStringLiteral("refused-rui@example.org") };
    const DeliveryReport some = delivery.deliver(mail, 0, progress);
    EXPECT_EQ(some.outcome, Outcome::Sent);
    EXPECT_EQ(some.refused, QStringList { refusal });
    const QStringList files = s_picky->messageFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(s_picky->envelopeRecipients(files.first()), QStringList { QStringLiteral("bea@example.org") });

    // Dropping bea leaves only the refused recipient, so nobody takes the message: NotTaken. The
    // sink is not cleared in between, so its one file is still the earlier message.
    mail.recipients.removeFirst();
    const DeliveryReport all = delivery.deliver(mail, 0, progress);
    EXPECT_EQ(all.outcome, Outcome::NotTaken);
    EXPECT_EQ(all.refused, QStringList { refusal });
    EXPECT_EQ(s_picky->messageFiles().size(), 1);
}

// The image mail window of a signed-in user "ana" whose service mail domain is the given one.
struct SignedInWindow {
    // Sets the service mail domain and a session signed in as "ana". The whole-message test shows
    // the sender then becomes ana@ plus that domain.
    explicit SignedInWindow(const QString &mailDomain)
    {
        AppSettings::setText(QStringLiteral("MailDomain1"), mailDomain);
        session.setSignedIn(true);
        session.setCredentialsProvider([] {
            return ServiceSession::Credentials { QStringLiteral("ana"), {} };
        });
        window.setSession(&session);
        // The lambda captures this, so a SignedInWindow must stay where it was built for as long
        // as it lives.
        QObject::connect(&window, &TFormPhotosEmail::actionDone, [this](const QString &a) { actions << a; });
    }
    void send() { window.findChild<QPushButton *>(QStringLiteral("ButtonSendBySendalix"))->click(); }

    // The members are built in declaration order, so session, dialogs and display exist before the
    // window and outlive it.
    ServiceSession session;
    ScriptedDialogs dialogs;
    FakeProgressDisplay display;
    TFormPhotosEmail window;
    QStringList actions;
};

// No exchanger to take the message, or Cancel pressed while a large attachment goes out: the
// user is told it was not sent, and why, in the interface language.
TEST_F(MailDeliveryTest, TheWindowReportsAFailedOrCancelledDeliveryWithItsReason)
{
    struct Case {
        const char *domain;
        qint64 attachmentBytes;
        bool cancel;
        QString message;
    };
    // The first case fails before any upload, since nowhere.test has no server. The second sends a
    // 40 MiB attachment to good.test and cancels during the upload, so the text warns that the
    // message may have arrived.
    const Case cases[] = {
        { "nowhere.test", 1000, false,
            QStringLiteral("ERROR: message was not sent.\nNo mail server takes mail for nowhere.test.") },
        { "good.test", 40 * 1024 * 1024, true,
            QStringLiteral(
                "ERROR: message was not sent.\nSending was cancelled while the message was going out to "
                "the mail server: it may have arrived.") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.domain);
        SignedInWindow sender(QString::fromLatin1(c.domain));
        // Set only for the cancel case; the other case must fail on its own.
        sender.display.cancelOnceMoving = c.cancel;
        sender.window.ShowForRecipients({ { QString(), QStringLiteral("bea@example.org") } });
        sender.window.addAttachment(
            writeFile(QStringLiteral("picture.jpg"), QByteArray(c.attachmentBytes, 'x')));

        sender.send();

        EXPECT_EQ(sender.dialogs.shown, QStringList { c.message });
        EXPECT_EQ(sender.dialogs.kinds, QList { Dialogs::Kind::Error });
        EXPECT_TRUE(sender.actions.isEmpty());
        // In both outcomes the progress display opens once and closes once.
        EXPECT_EQ(sender.display.shown, 1);
        EXPECT_EQ(sender.display.closed, 1);
        // A cancelled upload must leave no complete message at the sink.
        EXPECT_TRUE(s_sink->messageFiles().isEmpty());
        // A last position strictly between 0 and 100 shows the cancel came partway through the
        // upload.
        if (c.cancel) {
            ASSERT_FALSE(sender.display.positions.isEmpty());
            EXPECT_GT(sender.display.positions.last(), 0);
            EXPECT_LT(sender.display.positions.last(), 100);
        }
    }
}

// The program told to end while an exchanger keeps it waiting: the delivery is cancelled, the
// window returns at once and shows nobody a box.
TEST_F(MailDeliveryTest, EndingTheProgramCancelsTheDeliveryAndShowsNothing)
{
    // stalling.test has only the stalling exchanger, so the delivery waits there until it is
    // cancelled.
    SignedInWindow sender(QStringLiteral("stalling.test"));
    sender.window.ShowForRecipients({ { QString(), QStringLiteral("bea@example.org") } });
    QElapsedTimer clock;
    // The outer zero-delay timer runs send() inside exec's event loop. The quit timer is armed
    // first so that it can fire 1500 ms later while send() is still running.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(1500, [&] {
            clock.start();
            QCoreApplication::quit();
        });
        sender.send();
    });
    QCoreApplication::exec();
    // The clock starts at quit, so this bounds how long the cancelled delivery takes to let exec
    // return.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(sender.dialogs.shown.isEmpty());
    EXPECT_TRUE(sender.actions.isEmpty());
    EXPECT_EQ(sender.display.closed, 1);
    // The window comes back enabled even though no box and no action followed.
    EXPECT_TRUE(sender.window.isEnabled());
}

// A recipient refused by the exchanger is named; the others' mail counts as sent.
TEST_F(MailDeliveryTest, TheWindowNamesARefusedRecipientInBothLanguages)
{
    // Each pass delivers one message to the picky sink, so it is cleared at the start of every
    // pass.
    for (const bool portuguese : { false, true }) {
        SCOPED_TRACE(portuguese);
        s_picky->clear();
        SignedInWindow sender(QStringLiteral("picky.test"));
        // The language is set after the window is built but before send, and that is when the
        // warning text must follow it.
        const UsePortuguese language(portuguese);
        sender.window.ShowForRecipients({ { QString(), QStringLiteral("bea@example.org") },
            { QString(), QStringLiteral("refused-rui@example.org") } });
        sender.send();
        const QString heading = portuguese
            ? QStringLiteral("A mensagem foi enviada, mas o servidor de correio recusou estes destinatários:")
            : QStringLiteral("The message was sent, but the mail server refused these recipients:");
        EXPECT_EQ(sender.dialogs.shown,
            QStringList {
                heading + QStringLiteral("\n  refused-rui@example.org: 550 5.1.1 No such user here") });
        EXPECT_EQ(sender.dialogs.kinds, QList { Dialogs::Kind::Warning });
        // The action is still recorded, since the other recipient's mail counts as sent.
        EXPECT_EQ(sender.actions, QStringList { QStringLiteral("Images sent by e-mail") });
    }
}

// The whole path from the window: two images and accented names arrive as they were typed.
TEST_F(MailDeliveryTest, TheWindowDeliversAWholeMessageThroughTheService)
{
    // The first file is mostly zero bytes. The second is 200000 bytes of i*7919 mod 256, which
    // covers high byte values (i=1 gives 239). Each is later checked by hash, byte for byte.
    const QByteArray first = QByteArray(3000, '\0') + "\xff\xd8 first";
    QByteArray second;
    for (int i = 0; i < 200000; ++i)
        second += char(i * 7919 % 256);
    SignedInWindow sender(QStringLiteral("good.test"));
    TFormPhotosEmail &window = sender.window;
    // The subject holds a line break followed by a header-like line. It must arrive as one whole
    // subject, and no bcc header may appear.
    const QString subject = QStringLiteral("Férias em São Miguel\r\nBcc: intruso@example.org");
    window.ShowForRecipients({ { QStringLiteral("José Gonçalves"), QStringLiteral("jose@example.org") },
        { QString(), QStringLiteral("bea@example.org") } });
    window.findChild<QLineEdit *>(QStringLiteral("EditSubject"))->setText(subject);
    window.findChild<QPlainTextEdit *>(QStringLiteral("MemoBodyEmail"))
        ->setPlainText(QStringLiteral("Olá!\nAté já."));
    window.addAttachment(writeFile(QStringLiteral("praia.JPG"), first));
    // The file name has an accent and double quotes, and it must come back unchanged.
    window.addAttachment(writeFile(QStringLiteral("ilhéu \"azul\".png"), second));

    sender.send();

    EXPECT_EQ(sender.dialogs.shown, QStringList { QStringLiteral("Success: message was sent.") });
    EXPECT_EQ(sender.dialogs.kinds, QList { Dialogs::Kind::Information });
    EXPECT_EQ(sender.actions, QStringList { QStringLiteral("Images sent by e-mail") });
    const QStringList files = s_sink->messageFiles();
    ASSERT_EQ(files.size(), 1);
    // Both typed recipients are on the envelope, in the order they were typed.
    EXPECT_EQ(s_sink->envelopeRecipients(files.first()),
        QStringList({ QStringLiteral("jose@example.org"), QStringLiteral("bea@example.org") }));
    const QJsonObject received = parsed(files.first());
    ASSERT_FALSE(received.isEmpty()) << "the received message does not parse";
    // The received message's parse must report no defects.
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
    // The type is taken from the extension even when it is in capitals: praia.JPG gives image/jpg.
    EXPECT_EQ(attachments[0]["type"].toString(), QStringLiteral("image/jpg"));
    EXPECT_EQ(attachments[0]["sha256"].toString(), sha256(first));
    EXPECT_EQ(attachments[1]["filename"].toString(), QStringLiteral("ilhéu \"azul\".png"));
    EXPECT_EQ(attachments[1]["type"].toString(), QStringLiteral("image/png"));
    EXPECT_EQ(attachments[1]["sha256"].toString(), sha256(second));
}
