// Two users chatting through the demo service over HTTPS.
#include "app_settings.h"
#include "chat_client.h"
#include "chat_dialogs.h"
#include "demo_service_process.h"
#include "temp_app_folder.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Long enough that no poll runs out (an empty reply would be a line of text) during a test.
constexpr int pollWaitMs = 20000;

// Each test gets a demo service with the accounts alice and bob, one ChatDialogs that records and
// answers the boxes of both clients, and the two clients. Members are built in the order declared,
// so the folder and the service exist before SetUp runs and the dialogs are installed before
// either client is made.
class ChatConversationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stops the test at once when the service did not come up, showing its error text.
        ASSERT_TRUE(service.running()) << qPrintable(service.error());
        // The settings point the clients at the demo service and its certificate, and are written
        // before either client is made.
        AppSettings::setText(QStringLiteral("ServiceBaseUrl"), service.baseUrl());
        AppSettings::setText(QStringLiteral("ExtraCaFile"), service.certificatePath());
        alice = std::make_unique<ChatClient>(QStringLiteral("alice"), QStringLiteral("alice-pw"));
        bob = std::make_unique<ChatClient>(QStringLiteral("bob"), QStringLiteral("bob-pw"));
        // Bob signed in earlier, so his polls run; Alice's start with her ringing call.
        Q_EMIT bob->session.enteredSignedInState();
    }

    void TearDown() override
    {
        // The clients go first, while the service and the installed dialogs are still alive.
        alice.reset();
        bob.reset();
    }

    void aliceCallsBob()
    {
        alice->page.nameToCallEdit()->setText(QStringLiteral("bob"));
        alice->page.callHangButton()->click();
        // Checked right after the click, before any event is processed: the click itself writes
        // the waiting line.
        EXPECT_EQ(alice->topLine(), "Waiting for an answer from \"bob\"");
    }

    TempAppFolder folder;
    DemoServiceProcess service{{QStringLiteral("alice:alice-pw"), QStringLiteral("bob:bob-pw")}, pollWaitMs};
    ChatDialogs dialogs;
    std::unique_ptr<ChatClient> alice;
    std::unique_ptr<ChatClient> bob;
};

TEST_F(ChatConversationTest, CallAcceptedLinesBothWaysThenHangUp)
{
    ASSERT_TRUE(bob->controller.worker().chatWorkerRunning());
    ASSERT_FALSE(alice->controller.worker().chatWorkerRunning());
    // One Yes for Bob's "Answer call" box; any further question would get No.
    dialogs.answers = {true};
    aliceCallsBob();
    ASSERT_TRUE(alice->controller.worker().chatWorkerRunning());

    ASSERT_TRUE(WaitUntil([&] {
        return alice->controller.state().inConversation() && bob->controller.state().inConversation();
    })) << qPrintable(dialogs.shown.join(" | "));
    EXPECT_EQ(dialogs.shown, QStringList({"Answer call from \"alice\"?"}));
    EXPECT_EQ(alice->controller.state().chatPartner(), "bob");
    EXPECT_EQ(bob->controller.state().chatPartner(), "alice");
    // The call id is 36 characters long and the same on both sides.
    EXPECT_EQ(alice->controller.state().chatCallId().size(), 36);
    EXPECT_EQ(alice->controller.state().chatCallId(), bob->controller.state().chatCallId());
    EXPECT_EQ(alice->caption(), "Hang");
    EXPECT_EQ(bob->caption(), "Hang");

    // The lines hold &, = and +, which have meaning in a form body, letters outside ASCII and a
    // line break.
    const QStringList aliceLines{"one", "two & three = 5 + x", QString::fromUtf8("ol\u00e1, \u00e7a va?"),
                                 "first\nsecond", "last"};
    for (const QString &line : aliceLines) {
        alice->page.textToSendMemo()->setPlainText(line);
        alice->page.sendButton()->click();
        ASSERT_TRUE(alice->page.textToSendMemo()->toPlainText().isEmpty()) << qPrintable(line);
    }
    ASSERT_TRUE(WaitUntil([&] { return bob->topLine() == "alice: last"; })) << qPrintable(bob->logLines().join(" | "));
    // The third phrase button sends its phrase, "How are you?", as a line of Bob's.
    bob->page.phraseButtons().at(2)->click();
    ASSERT_TRUE(WaitUntil([&] { return alice->topLine() == "bob: How are you?"; }))
        << qPrintable(alice->logLines().join(" | "));

    // Logs list the newest line first, but a two-line message keeps its own order with the name on
    // its first line only: "first\nsecond" from Alice shows as "alice: first" above "second".
    const QStringList bobLog{"You: How are you?", "alice: last", "alice: first", "second",
                             QString::fromUtf8("alice: ol\u00e1, \u00e7a va?"), "alice: two & three = 5 + x",
                             "alice: one", "You accepted a call from alice"};
    EXPECT_EQ(bob->logLines(), bobLog);
    const QStringList aliceLog{"bob: How are you?", "You: last", "You: first", "second",
                               QString::fromUtf8("You: ol\u00e1, \u00e7a va?"), "You: two & three = 5 + x",
                               "You: one", "Accepted call from \"bob\"", "Waiting for an answer from \"bob\""};
    EXPECT_EQ(alice->logLines(), aliceLog);

    // Bob's side changes at once on his click; Alice only learns of it through her polls, so her
    // state is waited for.
    bob->page.callHangButton()->click();
    EXPECT_EQ(bob->topLine(), "You hung up.");
    EXPECT_EQ(bob->caption(), "Call");
    ASSERT_TRUE(WaitUntil([&] { return !alice->controller.state().inConversation(); }));
    EXPECT_EQ(dialogs.shown.last(), "The other party hung up.");
    EXPECT_EQ(alice->topLine(), "The other party hung up.");
    EXPECT_EQ(alice->caption(), "Call");
    EXPECT_TRUE(alice->controller.state().chatCallId().isEmpty());

    // A new call can follow at once.
    dialogs.answers = {true};
    aliceCallsBob();
    EXPECT_TRUE(WaitUntil([&] { return alice->controller.state().inConversation(); }));
}

TEST_F(ChatConversationTest, RefusedCallLeavesBothIdle)
{
    // No for Bob's box; Alice is then told with a "Call refused" box, recorded in the same list
    // because both clients share the dialogs.
    dialogs.answers = {false};
    aliceCallsBob();

    ASSERT_TRUE(WaitUntil([&] { return dialogs.shown.contains("Call refused"); }))
        << qPrintable(dialogs.shown.join(" | "));
    EXPECT_EQ(dialogs.shown, QStringList({"Answer call from \"alice\"?", "Call refused"}));
    EXPECT_FALSE(alice->controller.state().inConversation());
    EXPECT_FALSE(bob->controller.state().inConversation());
    EXPECT_EQ(alice->caption(), "Call");
    // Refusing writes nothing to Bob's log.
    EXPECT_TRUE(bob->logLines().isEmpty());
}

} // namespace
