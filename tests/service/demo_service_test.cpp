// The demo service's own rules: form reading, accounts and the chat relay.
#include "account_file.h"
#include "demo_service.h"
#include "form_data.h"
#include "log_text.h"
#include "service_form.h"
#include "service_reply.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace {

// The decoder must reject each of these bodies: empty, no key, a truncated or non-hex percent
// escape, field numbers 0 and 17, a repeated field, a non-numeric key, an empty pair between
// ampersands, and an empty key.
TEST(DemoFormTest, MalformedBodiesAreRefused)
{
    for (const QByteArray &body : { QByteArray(), QByteArray("garbage"), QByteArray("h1=%4"),
             QByteArray("h1=%G0"), QByteArray("h0=x"), QByteArray("h17=x"), QByteArray("h1=a&h1=b"),
             QByteArray("hx=1"), QByteArray("h1=a&&h2=b"), QByteArray("=x") })
        EXPECT_FALSE(DecodeServiceForm(body).has_value()) << body.toStdString();
}

TEST(DemoFormTest, ReadsWhatTheClientWrites)
{
    // The text mixes CR LF, the form separators '&' and '=', a plus sign, a space and multi-byte
    // UTF-8 characters. A round trip through BuildServiceForm and DecodeServiceForm therefore
    // checks that each one is escaped and restored.
    const QString text = QString::fromUtf8("a\r\nb&c=d+e \xc3\xa7\xe2\x82\xac");
    const auto fields
        = DecodeServiceForm(BuildServiceForm(QStringLiteral("SEND SMS"), { { 8, text } }, "English"));
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(fields->value(1), QStringLiteral("SEND SMS"));
    // The language argument of BuildServiceForm comes back as field 4, with an '@' in front.
    EXPECT_EQ(fields->value(4), QStringLiteral("@English"));
    EXPECT_EQ(fields->value(8), text);
}

// Each test gets a DemoService on a fresh temporary folder with a 50 ms poll wait, plus two
// accounts, alice and bob, that must be stored before any test body runs.
class DemoServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.accounts().set(QStringLiteral("alice"), QStringLiteral("a-pass")));
        ASSERT_TRUE(service.accounts().set(QStringLiteral("bob"), QStringLiteral("b-pass")));
    }

    // Sends one form synchronously through handle and parses the reply text into m and m2. A
    // status other than the expected one is recorded as a failure, but the test carries on.
    ServiceReply post(const QString &operation, const ServiceArgs &args, int expectedStatus = 200)
    {
        const DemoService::Reply reply
            = service.handle(BuildServiceForm(operation, args, QStringLiteral("English")));
        EXPECT_EQ(reply.status, expectedStatus) << operation.toStdString();
        return ParseServiceReply(reply.text);
    }
    // A REALTIME poll returns one pending event for the user. With none pending, it comes back
    // after the poll wait with an empty m.
    ServiceReply poll(const QString &user, const QString &password)
    {
        return post(
            QStringLiteral("REALTIME"), { { 2, user }, { 3, password }, { 4, QStringLiteral("HTML") } });
    }

    // data is declared before service so its folder exists when the service is built from its
    // path, and it is destroyed only after the service.
    QTemporaryDir data;
    DemoService service { data.path(), std::chrono::milliseconds(50) };
};

TEST_F(DemoServiceTest, UnknownOperationIsAClearError)
{
    const DemoService::Reply reply = service.handle("h1=DROP%20TABLES");
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.text, QStringLiteral("Unknown operation."));
}

TEST_F(DemoServiceTest, PasswordsAreNotStoredInTheClear)
{
    // The accounts added in SetUp are written to accounts.json in the data folder. The user name
    // appears there, but the password must not.
    QFile file(QDir(data.path()).filePath(QStringLiteral("accounts.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    EXPECT_TRUE(stored.contains("alice"));
    EXPECT_FALSE(stored.contains("a-pass"));
}

TEST_F(DemoServiceTest, CreatedAccountsSurviveARestart)
{
    // A second create whose name differs only in case fails, so user names clash regardless of
    // case.
    EXPECT_EQ(
        post(QStringLiteral("Create user"), { { 2, "carol-user" }, { 3, "c" }, { 9, "sendalix.com" } }).m,
        QStringLiteral("Created"));
    EXPECT_EQ(
        post(QStringLiteral("Create user"), { { 2, "CAROL-USER" }, { 3, "c" } }).m, QStringLiteral("FAILED"));
    // A second service on the same folder sees carol-user only after load. The password check is
    // case-sensitive.
    DemoService restarted(data.path(), std::chrono::milliseconds(10));
    ASSERT_TRUE(restarted.accounts().load());
    EXPECT_TRUE(restarted.accounts().verify(QStringLiteral("carol-user"), QStringLiteral("c")));
    EXPECT_FALSE(restarted.accounts().verify(QStringLiteral("carol-user"), QStringLiteral("C")));
}

TEST_F(DemoServiceTest, ChatIsRelayedBetweenTheTwoParties)
{
    // CALL answers the caller at once with an empty m and the callee name in m2. The callee learns
    // of the call only by polling.
    const ServiceReply ringing = post(QStringLiteral("CALL"),
        { { 2, "alice" }, { 3, "a-pass" }, { 4, "HTML" }, { 6, "Bob" }, { 7, "alice" } });
    EXPECT_EQ(ringing.m, QString());
    EXPECT_EQ(ringing.m2, QStringLiteral("Bob"));

    const ServiceReply incoming = poll(QStringLiteral("bob"), QStringLiteral("b-pass"));
    EXPECT_EQ(incoming.m, QStringLiteral("Answer Call"));
    // Bob's event is a 36-character call id followed by the caller's name, here the 5 characters
    // of alice, so the id is the first 36 characters.
    ASSERT_EQ(incoming.m2.size(), 36 + 5);
    EXPECT_EQ(incoming.m2.mid(36), QStringLiteral("alice"));
    const QString callId = incoming.m2.left(36);

    // Accept Call needs only the call id in field 5. Alice's next poll then reports the acceptance
    // with the same id.
    post(QStringLiteral("Accept Call"), { { 5, callId } });
    const ServiceReply accepted = poll(QStringLiteral("alice"), QStringLiteral("a-pass"));
    EXPECT_EQ(accepted.m, QStringLiteral("Accept Call"));
    EXPECT_EQ(accepted.m2, callId);

    // The relayed line keeps its CR LF, but the straight double quotes arrive changed, as the
    // expected UTF-8 bytes show.
    post(QStringLiteral("CALL NEW TEXT"),
        { { 2, "alice" }, { 3, "a-pass" }, { 5, "Hi \"Bob\"\r\nthere" }, { 6, callId } });
    const ServiceReply line = poll(QStringLiteral("bob"), QStringLiteral("b-pass"));
    EXPECT_EQ(line.m2,
        QString::fromUtf8("Hi \xe2\x80\x9d"
                          "Bob\xe2\x80\x9d\r\nthere"));

    // A stranger can neither talk into the call nor read its events.
    post(QStringLiteral("CALL NEW TEXT"), { { 2, "mallory" }, { 3, "x" }, { 5, "boo" }, { 6, callId } });
    // A poll with a wrong password yields an empty m.
    EXPECT_EQ(poll(QStringLiteral("bob"), QStringLiteral("wrong")).m, QString());

    // After bob hangs up, alice is told once, and bob's own next poll has nothing.
    post(QStringLiteral("HANG"),
        { { 2, "bob" }, { 3, "b-pass" }, { 4, "HTML" }, { 6, callId }, { 7, "bob" } });
    EXPECT_EQ(poll(QStringLiteral("alice"), QStringLiteral("a-pass")).m, QStringLiteral("Hang Call"));
    EXPECT_EQ(poll(QStringLiteral("bob"), QStringLiteral("b-pass")).m, QString());
}

TEST_F(DemoServiceTest, RefusedCallIsReported)
{
    post(QStringLiteral("CALL"), { { 2, "alice" }, { 3, "a-pass" }, { 6, "bob" } });
    const QString callId = poll(QStringLiteral("bob"), QStringLiteral("b-pass")).m2.left(36);
    // After a refusal the call id is gone, so a later Accept Call answers No such call.
    post(QStringLiteral("Refuse Call"), { { 5, callId } });
    EXPECT_EQ(poll(QStringLiteral("alice"), QStringLiteral("a-pass")).m, QStringLiteral("Refuse Call"));
    EXPECT_EQ(post(QStringLiteral("Accept Call"), { { 5, callId } }).m, QStringLiteral("No such call"));
}

TEST_F(DemoServiceTest, NewCallEndsTheOneStillRinging)
{
    post(QStringLiteral("CALL"), { { 2, "alice" }, { 3, "a-pass" }, { 6, "bob" } });
    const QString firstCall = poll(QStringLiteral("bob"), QStringLiteral("b-pass")).m2.left(36);
    // A second CALL from alice to bob while the first still rings removes the first call, so only
    // the newer id can be accepted.
    post(QStringLiteral("CALL"), { { 2, "alice" }, { 3, "a-pass" }, { 6, "bob" } });
    const QString secondCall = poll(QStringLiteral("bob"), QStringLiteral("b-pass")).m2.left(36);
    EXPECT_EQ(post(QStringLiteral("Accept Call"), { { 5, firstCall } }).m, QStringLiteral("No such call"));
    EXPECT_EQ(post(QStringLiteral("Accept Call"), { { 5, secondCall } }).m, QStringLiteral("OK"));
}

// Set from the service's threads, read by the test's.
class AnswerSlot {
public:
    DemoService::Done receiver()
    {
        // The callback captures this, so the slot must outlive any reply still pending. A later
        // reply overwrites an earlier one.
        return [this](const DemoService::Reply &reply) {
            std::lock_guard lock(m_lock);
            m_reply = reply;
            m_answered.notify_all();
        };
    }
    std::optional<DemoService::Reply> within(std::chrono::milliseconds time)
    {
        std::unique_lock lock(m_lock);
        // Waits up to time for a reply and returns it, or nothing on timeout. With 0 ms it only
        // checks whether the reply was already delivered, for example from inside handle itself.
        m_answered.wait_for(lock, time, [this] { return m_reply.has_value(); });
        return m_reply;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_answered;
    std::optional<DemoService::Reply> m_reply;
};

TEST_F(DemoServiceTest, PollsHoldNothingForStrangersAndOnePerUser)
{
    using namespace std::chrono_literals;
    const auto form = [](const char *user, const char *password) {
        return BuildServiceForm(QStringLiteral("REALTIME"),
            { { 2, QString::fromLatin1(user) }, { 3, QString::fromLatin1(password) },
                { 4, QStringLiteral("HTML") } },
            QStringLiteral("English"));
    };
    // Checked once, the accounts' passwords are answered at once from then on.
    post(QStringLiteral("LOGIN"), { { 2, "alice" }, { 3, "a-pass" } });
    post(QStringLiteral("LOGIN"), { { 2, "bob" }, { 3, "b-pass" } });
    AnswerSlot stranger;
    // handle with a callback lets a poll stay open. A poll for an unknown account must already be
    // answered when within(0ms) looks.
    service.handle(form("mallory", "x"), stranger.receiver());
    const auto strangerReply = stranger.within(0ms);
    ASSERT_TRUE(strangerReply.has_value()) << "a poll of an unknown account is answered at once";
    EXPECT_EQ(strangerReply->text, QString());

    AnswerSlot first;
    AnswerSlot second;
    service.handle(form("bob", "b-pass"), first.receiver());
    // 10 ms is well below the 50 ms poll wait, so no reply yet means the poll is being held.
    EXPECT_FALSE(first.within(10ms).has_value());
    service.handle(form("bob", "b-pass"), second.receiver());
    // The second poll for bob ends the first with empty text. The 5 s limit only bounds a failing
    // run.
    const auto firstReply = first.within(5s);
    ASSERT_TRUE(firstReply.has_value()) << "a newer poll of the same user ends the older";
    EXPECT_EQ(firstReply->text, QString());
    EXPECT_FALSE(second.within(10ms).has_value());

    // An event goes to the waiting poll at once.
    post(QStringLiteral("CALL"), { { 2, "alice" }, { 3, "a-pass" }, { 6, "bob" } });
    const auto secondReply = second.within(5s);
    ASSERT_TRUE(secondReply.has_value());
    EXPECT_EQ(ParseServiceReply(secondReply->text).m, QStringLiteral("Answer Call"));

    // Left alone, a poll is answered with nothing after the wait.
    AnswerSlot idle;
    // With no event queued, alice's poll stays open past 10 ms and is answered empty once the 50
    // ms wait ends.
    service.handle(form("alice", "a-pass"), idle.receiver());
    EXPECT_FALSE(idle.within(10ms).has_value());
    const auto idleReply = idle.within(5s);
    ASSERT_TRUE(idleReply.has_value());
    EXPECT_EQ(idleReply->text, QString());

    AnswerSlot atShutdown;
    service.handle(form("alice", "a-pass"), atShutdown.receiver());
    ASSERT_FALSE(atShutdown.within(10ms).has_value());
    // shutdown answers the poll still held, so atShutdown gets a reply within a second.
    service.shutdown();
    EXPECT_TRUE(atShutdown.within(1s).has_value());
}

TEST_F(DemoServiceTest, PasswordChecksOfOneAccountNeverHoldUpAnother)
{
    using namespace std::chrono_literals;
    // Bob's many wrong passwords queue behind one another; Alice's check runs beside them.
    constexpr int wrongTries = 40;
    // The slots live on the heap so the addresses captured by their callbacks stay fixed as the
    // vector grows.
    std::vector<std::unique_ptr<AnswerSlot>> tries;
    for (int i = 0; i < wrongTries; ++i) {
        tries.push_back(std::make_unique<AnswerSlot>());
        // Each of bob's 40 wrong passwords is handed over with a callback, so their checks are
        // still running when alice logs in below.
        service.handle(BuildServiceForm(QStringLiteral("LOGIN"),
                           { { 2, QStringLiteral("bob") }, { 3, QStringLiteral("wrong %1").arg(i) } }, "English"),
            tries.back()->receiver());
    }
    QElapsedTimer timer;
    timer.start();
    // Alice's synchronous login is timed from just after the queueing. It must return before all
    // of bob's replies are in, which shows it did not wait behind his queue.
    EXPECT_EQ(post(QStringLiteral("LOGIN"), { { 2, "alice" }, { 3, "a-pass" } }).m, QStringLiteral("Login OK"));
    const qint64 aliceMs = timer.elapsed();
    for (auto &attempt : tries) {
        const auto reply = attempt->within(30s);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(ParseServiceReply(reply->text).m, QStringLiteral("Login failed"));
    }
    const qint64 allMs = timer.elapsed();
    std::printf("[ figure ] LOGIN beside %d wrong passwords of another account: %lld ms (all answered in %lld ms)\n",
        wrongTries, static_cast<long long>(aliceMs), static_cast<long long>(allMs));
    EXPECT_LT(aliceMs, allMs) << "Alice waited for Bob's checks";

    // Asked again, a right or wrong answer found lately needs no derivation.
    timer.restart();
    // 100 logins must fit in 500 ms, which holds only if recent right and wrong answers are
    // recalled rather than derived again.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(post(QStringLiteral("LOGIN"), { { 2, "alice" }, { 3, "a-pass" } }).m, QStringLiteral("Login OK"));
        EXPECT_EQ(post(QStringLiteral("LOGIN"), { { 2, "bob" }, { 3, "wrong 0" } }).m, QStringLiteral("Login failed"));
    }
    EXPECT_LT(timer.elapsed(), 500);
    // A changed password is never answered from memory.
    ASSERT_TRUE(service.accounts().set(QStringLiteral("alice"), QStringLiteral("new-pass")));
    EXPECT_EQ(post(QStringLiteral("LOGIN"), { { 2, "alice" }, { 3, "a-pass" } }).m, QStringLiteral("Login failed"));
    EXPECT_EQ(post(QStringLiteral("LOGIN"), { { 2, "alice" }, { 3, "new-pass" } }).m, QStringLiteral("Login OK"));
}

TEST(DemoLogTest, OutsideTextCannotBreakOrColourALogLine)
{
    const struct {
        QString in;
        QString out;
    } cases[] = {
        { QStringLiteral("alice"), QStringLiteral("alice") },
        { QStringLiteral("a\nFAKE LOGIN accepted"), QStringLiteral("a\\u000aFAKE LOGIN accepted") },
        { QStringLiteral("\x1b[31mred"), QStringLiteral("\\u001b[31mred") },
        { QStringLiteral("say \"hi\" \\o/"), QStringLiteral("say \\\"hi\\\" \\\\o/") },
        { QString(QChar(0x202E)) + QStringLiteral("txt"), QStringLiteral("\\u202etxt") },
        { QString(200, u'x'), QString(80, u'x') + QStringLiteral("...") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(LogText(c.in), c.out) << c.in.toStdString();
}

TEST(DemoAccountFileTest, ReadsOwnerOnlyFilesOfUserPasswordLines)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("accounts.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file mixes a comment line, CRLF endings, an empty line and an LF ending. Only the two
    // account lines count, and a password is everything after the first colon.
    file.write("# demo accounts\r\nalice:pass:with:colons\r\n\r\nbob:b\n");
    file.close();

    QString error;
    // The file is first made owner-only because read refuses a file that others can read.
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const auto entries = AccountFile::read(path, &error);
    ASSERT_TRUE(entries.has_value()) << error.toStdString();
    ASSERT_EQ(entries->size(), 2);
    EXPECT_EQ(entries->at(0).user, QStringLiteral("alice"));
    EXPECT_EQ(entries->at(0).password, QStringLiteral("pass:with:colons"));
    EXPECT_EQ(entries->at(1).password, QStringLiteral("b"));

    // Readable by others: refused, since it holds passwords.
    ASSERT_TRUE(file.setPermissions(file.permissions() | QFileDevice::ReadOther));
    EXPECT_FALSE(AccountFile::read(path, &error).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("chmod 600")));

    // parse refuses a line without a colon, one with an empty user and one with an empty password.
    for (const char *bad : { "nocolon", ":nouser", "nopassword:" })
        EXPECT_FALSE(AccountFile::parse(QString::fromLatin1(bad)).has_value()) << bad;
}

}
