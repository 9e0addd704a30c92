// The chat's buttons and events against a recording stand-in of the service.
#include "app_settings.h"
#include "chat_client.h"
#include "chat_dialogs.h"
#include "dictionary.h"
#include "fake_service.h"
#include "fixed_clock.h"
#include "language_state.h"
#include "language_switch.h"
#include "temp_app_folder.h"
#include "translator.h"
#include "win1252.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace std::chrono_literals;

// The call identifier that the rows expect the controller to keep after accepting a call and to
// send in h5 or h6.
const QString callId = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000CAFE");

QString page(const QString &m, const QString &m2)
{
    return FakeService::page(m, m2);
}

class ChatControllerTest : public ::testing::Test
{
protected:
    // The settings have to point at the test service and allow plain HTTP before the client is
    // built.
    void SetUp() override
    {
        ASSERT_TRUE(service.listening()) << "the stand-in service could not listen on 127.0.0.1";
        AppSettings::setText(QStringLiteral("ServiceBaseUrl"), service.baseUrl());
        AppSettings::setText(QStringLiteral("AllowPlainHttp"), QStringLiteral("1"));
        client = std::make_unique<ChatClient>(QStringLiteral("alice"), QStringLiteral("secret"));
    }

    // Talking with carol through the call she accepted.
    void openConversation()
    {
        // The name box sets who the partner is once the call is accepted.
        client->page.nameToCallEdit()->setText(QStringLiteral("carol"));
        client->controller.HandleChatEvent(page(QStringLiteral("Accept Call"), callId));
        ASSERT_TRUE(client->controller.state().inConversation());
        // Clearing the memo means later top lines show only what the test itself caused.
        client->page.conversationMemo()->clear();
    }

    // The operation and fields of every request but the polls.
    QList<QMap<QString, QString>> sentForms() const
    {
        QList<QMap<QString, QString>> forms;
        for (const FakeService::Request &request : service.requests()) {
            // Polls carry REALTIME in h1. Dropping them leaves only the operations that buttons
            // and events sent.
            if (request.fields.value(QStringLiteral("h1")) != u"REALTIME")
                forms << request.fields;
        }
        return forms;
    }

    TempAppFolder folder;
    FakeService service;
    ChatDialogs dialogs;
    std::unique_ptr<ChatClient> client;
};

// Each row gives the state before the event, the reply fed to HandleChatEvent, the dialog answer
// to queue, and everything expected afterwards.
struct EventCase
{
    const char *name;
    bool talking;           // in a conversation with carol first
    QString nameToCall;
    QString reply;
    // Empty when the row expects no yes/no question; otherwise it is the single answer queued for
    // the dialog.
    std::optional<bool> answer;
    QString partner;        // afterwards
    QString callIdAfter;
    QString caption;
    QString topLine;        // empty: nothing was logged
    QStringList shown;
    QString sentOperation;  // besides the polls; empty: none
};

TEST_F(ChatControllerTest, EventsChangeTheConversationAsTheirWordSays)
{
    // The incoming-call rows put the caller name right after the identifier, and expect the
    // controller to take that name as the partner and keep only the identifier as the call.
    const QString detail = callId + QStringLiteral("dave");
    // The first row appends text to the identifier and still expects callId alone. The lower-case
    // row expects nothing to change, so the event word is matched with its case. An empty name box
    // gives the partner "Unknown".
    const EventCase cases[] = {
        {"accepted outgoing call", false, "bob", page("Accept Call", callId + "trailing"), {}, "bob", callId, "Hang",
         "Accepted call from \"bob\"", {}, {}},
        {"accepted, name box emptied meanwhile", false, "", page("Accept Call", callId), {}, "Unknown", callId, "Hang",
         "Accepted call from \"Unknown\"", {}, {}},
        {"event word in lower case", false, "bob", page("accept call", callId), {}, "", "", "Call", "", {}, {}},
        {"incoming call answered yes", false, "", page("Answer Call", detail), true, "dave", callId, "Hang",
         "You accepted a call from dave", {"Answer call from \"dave\"?"}, "Accept Call"},
        {"incoming call without a caller name", false, "", page("Answer Call", callId), true, "Unknown", callId,
         "Hang", "You accepted a call from Unknown", {"Answer call from \"\"?"}, "Accept Call"},
        {"incoming call answered no", false, "", page("Answer Call", detail), false, "", "", "Call", "",
         {"Answer call from \"dave\"?"}, "Refuse Call"},
        {"refused outgoing call", false, "bob", page("Refuse Call", callId), {}, "", "", "Call", "", {"Call refused"},
         {}},
        {"unknown word outside a conversation", false, "bob", page("Text", "hello"), {}, "", "", "Call", "", {}, {}},
        {"hang-up outside a conversation", false, "bob", page("Hang Call", callId), {}, "", "", "Call", "", {}, {}},
        {"other party hangs up", true, "carol", page("Hang Call", callId), {}, "", "", "Call", "The other party hung up.",
         {"The other party hung up."}, {}},
        {"line of text", true, "carol", page("Text", "  how are you?  "), {}, "carol", callId, "Hang",
         "carol: how are you?", {}, {}},
        {"reply without keys", true, "carol", "<html></html>", {}, "carol", callId, "Hang", "carol: ", {}, {}},
        {"incoming call during a conversation", true, "carol", page("Answer Call", detail), {}, "carol", callId, "Hang",
         "carol: " + detail, {}, {}},
    };
    for (const EventCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh client, so no conversation carries over. The service and dialogs
        // are shared, so their records are cleared next.
        client = std::make_unique<ChatClient>(QStringLiteral("alice"), QStringLiteral("secret"));
        if (c.talking)
            openConversation();
        client->page.nameToCallEdit()->setText(c.nameToCall);
        service.clearRequests();
        dialogs.shown.clear();
        // Rows that expect no question queue no answer.
        if (c.answer)
            dialogs.answers = {*c.answer};

        client->controller.HandleChatEvent(c.reply);

        EXPECT_EQ(client->controller.state().chatPartner(), c.partner);
        EXPECT_EQ(client->controller.state().chatCallId(), c.callIdAfter);
        EXPECT_EQ(client->caption(), c.caption);
        EXPECT_EQ(client->topLine(), c.topLine);
        EXPECT_EQ(dialogs.shown, c.shown);
        const auto forms = sentForms();
        if (c.sentOperation.isEmpty()) {
            EXPECT_TRUE(forms.isEmpty());
        } else {
            // A row that answers a question sends exactly one form. Accepting or refusing carries
            // only the operation, h4 and the identifier, with no credentials.
            ASSERT_EQ(forms.size(), 1);
            // Only the call identifier goes out, with the language in h4.
            const QMap<QString, QString> expected{
                {"h1", c.sentOperation}, {"h4", "@English"}, {"h5", callId}};
            EXPECT_EQ(forms[0], expected);
        }
    }
}

TEST_F(ChatControllerTest, AnswerGivenAfterAnotherCallWasTakenRefusesTheLateCall)
{
    const QString otherCallId = QStringLiteral("FFFFFFFF-0000-4000-8000-000000000001");
    // One answer for each of the two questions, the outer one and the one asked from inside
    // whileOpen.
    dialogs.answers = {true, true};
    // While the first question is open, a second call arrives and is accepted.
    dialogs.whileOpen = [&] { client->controller.HandleChatEvent(page("Answer Call", otherCallId + "erin")); };

    // The first question is still answered yes, but the expected forms show an Accept for the call
    // taken meanwhile, then a Refuse for this late one.
    client->controller.HandleChatEvent(page("Answer Call", callId + "dave"));

    EXPECT_EQ(client->controller.state().chatPartner(), "erin");
    EXPECT_EQ(client->controller.state().chatCallId(), otherCallId);
    EXPECT_EQ(client->caption(), "Hang");
    const auto forms = sentForms();
    ASSERT_EQ(forms.size(), 2);
    EXPECT_EQ(forms[0].value("h1"), "Accept Call");
    EXPECT_EQ(forms[0].value("h5"), otherCallId);
    EXPECT_EQ(forms[1].value("h1"), "Refuse Call");
    EXPECT_EQ(forms[1].value("h5"), callId);
}

// The hang-up message is itself a dialog. A call accepted while it is open has to survive when
// that dialog returns.
TEST_F(ChatControllerTest, CallTakenWhileTheHangUpMessageIsOpenStaysOpen)
{
    openConversation();
    dialogs.answers = {true};
    dialogs.whileOpen = [&] { client->controller.HandleChatEvent(page("Answer Call", callId + "erin")); };

    client->controller.HandleChatEvent(page("Hang Call", callId));

    EXPECT_EQ(client->controller.state().chatPartner(), "erin");
    EXPECT_EQ(client->caption(), "Hang");
    // Newest first: the accepted call logged from inside the dialog sits above the hang-up line
    // logged before it.
    EXPECT_EQ(client->logLines(), QStringList({"You accepted a call from erin", "The other party hung up."}));
}

TEST_F(ChatControllerTest, CallWithABlankNameAsksForItAndSendsNothing)
{
    // Whitespace alone counts as no name, so the controller prompts and sends nothing.
    client->page.nameToCallEdit()->setText(QStringLiteral("   "));
    client->page.callHangButton()->click();

    EXPECT_EQ(dialogs.shown, QStringList({"Input the Sendalix user you want to call."}));
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(ChatControllerTest, CallWhenNotSignedInStopsAfterTheSignInWindow)
{
    int prompts = 0;
    client->session.setSignedIn(false);
    // The prompt runs once and the session stays signed out, so the call stops without sending a
    // request.
    client->session.setSignInPrompt([&] { ++prompts; });
    client->page.nameToCallEdit()->setText(QStringLiteral("bob"));
    client->page.callHangButton()->click();

    EXPECT_EQ(prompts, 1);
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(ChatControllerTest, RingingCallStartsThePollsAndWaitsForTheAnswer)
{
    // Holding every REALTIME request open keeps the poll worker waiting. The reply has an empty m,
    // so it is neither an accepted call nor a message.
    service.setResponder([](const FakeService::Request &request, int) {
        FakeService::Answer answer;
        answer.hold = request.fields.value("h1") == u"REALTIME";
        answer.body = page({}, "bob");
        return answer;
    });
    // The name is trimmed only for the blank check: the expected form sends " bob " unchanged in
    // h6.
    client->page.nameToCallEdit()->setText(QStringLiteral(" bob "));
    client->page.callHangButton()->click();

    const auto forms = sentForms();
    ASSERT_EQ(forms.size(), 1);
    const QMap<QString, QString> expected{{"h1", "CALL"}, {"h2", "alice"}, {"h3", "secret"},
                                          {"h4", "HTML@English"}, {"h6", " bob "}, {"h7", "alice"}};
    EXPECT_EQ(forms[0], expected);
    EXPECT_EQ(client->topLine(), "Waiting for an answer from \"bob\"");
    EXPECT_EQ(client->caption(), "Call");
    EXPECT_FALSE(client->controller.state().inConversation());
    EXPECT_TRUE(client->controller.worker().chatWorkerRunning());
    // Allows up to five seconds for the poll worker's first request to arrive.
    ASSERT_TRUE(service.waitForRequests("REALTIME", 1, 5s));
    const auto poll = service.requests("REALTIME").first().fields;
    EXPECT_EQ(poll.value("h2"), "alice");
    EXPECT_EQ(poll.value("h4"), "HTML@English");
}

TEST_F(ChatControllerTest, CallAnsweredWithAMessageShowsItAndChangesNothing)
{
    // A reply with a word in m is shown as m followed by m2, here "Unknown user zed", and no polls
    // start.
    service.setResponder([](const FakeService::Request &, int) {
        return FakeService::Answer{200, page("Unknown user", "zed"), false};
    });
    client->page.nameToCallEdit()->setText(QStringLiteral("zed"));
    client->page.callHangButton()->click();

    EXPECT_EQ(dialogs.shown, QStringList({"Unknown user zed"}));
    EXPECT_TRUE(client->logLines().isEmpty());
    EXPECT_FALSE(client->controller.worker().chatWorkerRunning());
}

TEST_F(ChatControllerTest, SendingOutsideAConversationShowsTheMessageAndSendsNothing)
{
    client->page.textToSendMemo()->setPlainText(QStringLiteral("hello"));
    client->page.sendButton()->click();
    client->page.phraseButtons().first()->click();

    // The send button and a phrase button each show the same message once, and the draft stays in
    // the box.
    EXPECT_EQ(dialogs.shown, QStringList(2, "You are not in a conversation. Call someone first."));
    EXPECT_EQ(client->page.textToSendMemo()->toPlainText(), "hello");
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(ChatControllerTest, BlankTextIsRefusedAndKept)
{
    openConversation();
    // Spaces and a newline still count as blank text.
    client->page.textToSendMemo()->setPlainText(QStringLiteral("  \n "));
    client->page.sendButton()->click();

    EXPECT_EQ(dialogs.shown, QStringList({"Input first some text"}));
    EXPECT_EQ(client->page.textToSendMemo()->toPlainText(), "  \n ");
    EXPECT_TRUE(sentForms().isEmpty());
}

TEST_F(ChatControllerTest, SentTextGoesOutWholeAndIsLoggedOnTop)
{
    openConversation();
    // The newline goes out as CRLF and &, = and + arrive intact. In the log the second line stands
    // alone, because the memo is split on every newline.
    client->page.textToSendMemo()->setPlainText(QStringLiteral("first line\nsecond & = +"));
    client->page.sendButton()->click();

    const auto forms = sentForms();
    ASSERT_EQ(forms.size(), 1);
    // Sent text carries h4 without the HTML prefix, the call in h6 and a fixed h8, unlike the CALL
    // and HANG forms.
    const QMap<QString, QString> expected{{"h1", "CALL NEW TEXT"}, {"h2", "alice"}, {"h3", "secret"},
                                          {"h4", "@English"}, {"h5", "first line\r\nsecond & = +"},
                                          {"h6", callId}, {"h8", "DO NOT GENERATE MENU"}};
    EXPECT_EQ(forms[0], expected);
    EXPECT_EQ(client->logLines(), QStringList({"You: first line", "second & = +"}));
    EXPECT_TRUE(client->page.textToSendMemo()->toPlainText().isEmpty());
}

TEST_F(ChatControllerTest, PhraseButtonSendsItsCaptionAsShownAndKeepsTheBox)
{
    openConversation();
    client->page.textToSendMemo()->setPlainText(QStringLiteral("draft"));
    // Renaming the button shows that a phrase sends the caption on screen at that moment, not a
    // fixed phrase.
    QPushButton *wait = client->page.phraseButtons().at(3);
    wait->setText(QStringLiteral("Espera"));
    wait->click();
    client->page.phraseButtons().at(0)->click();

    const auto forms = sentForms();
    ASSERT_EQ(forms.size(), 2);
    EXPECT_EQ(forms[0].value("h5"), "Espera");
    EXPECT_EQ(forms[1].value("h5"), "Hello");
    // The later phrase is logged above the earlier one, and the draft in the box is left
    // untouched.
    EXPECT_EQ(client->logLines(), QStringList({"You: Hello", "You: Espera"}));
    EXPECT_EQ(client->page.textToSendMemo()->toPlainText(), "draft");
}

TEST_F(ChatControllerTest, LineWithCharactersTheServiceCannotCarryAsksFirst)
{
    openConversation();
    const QString greek = QString::fromUtf8("\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 Ana");
    client->page.textToSendMemo()->setPlainText(greek);
    client->page.sendButton()->click();

    // The message lists seven characters, one for each distinct one: the repeated letter appears
    // only once, although each occurrence later becomes a '?'.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith(
        QString::fromUtf8("These characters cannot be sent: \u039a \u03b1 \u03bb \u03b7 \u03bc \u03ad \u03c1\n")));
    EXPECT_TRUE(sentForms().isEmpty());
    EXPECT_EQ(client->page.textToSendMemo()->toPlainText(), greek);

    // Answering yes on the second click sends the text with each unsendable character replaced,
    // eight '?' in all.
    dialogs.answers.push_back(true);
    client->page.sendButton()->click();
    const auto forms = sentForms();
    ASSERT_EQ(forms.size(), 1);
    EXPECT_EQ(forms[0].value("h5"), "???????? Ana");
    // The sender sees what the other side received.
    EXPECT_EQ(client->logLines(), QStringList({"You: ???????? Ana"}));
}

TEST_F(ChatControllerTest, FailedSendShowsTheConnectionMessageAndKeepsTheText)
{
    openConversation();
    // Status 500 with an empty body counts as no valid answer: the message is shown, the text is
    // kept and nothing is logged.
    service.setResponder([](const FakeService::Request &, int) { return FakeService::Answer{500, {}, false}; });
    client->page.textToSendMemo()->setPlainText(QStringLiteral("lost?"));
    client->page.sendButton()->click();

    EXPECT_EQ(dialogs.shown, QStringList({"The Sendalix server gave no valid answer. Try again later."}));
    EXPECT_EQ(client->page.textToSendMemo()->toPlainText(), "lost?");
    EXPECT_TRUE(client->logLines().isEmpty());
}

TEST_F(ChatControllerTest, HangUpClosesTheConversationEvenWhenTheRequestFails)
{
    // Both a good and a failing reply must end the conversation locally and log the hang-up.
    for (const int status : {200, 500}) {
        SCOPED_TRACE(status);
        client = std::make_unique<ChatClient>(QStringLiteral("alice"), QStringLiteral("secret"));
        openConversation();
        service.setResponder([status](const FakeService::Request &, int) {
            return FakeService::Answer{status, page("OK", {}), false};
        });
        service.clearRequests();
        client->page.callHangButton()->click();

        const auto forms = sentForms();
        ASSERT_EQ(forms.size(), 1);
        const QMap<QString, QString> expected{{"h1", "HANG"}, {"h2", "alice"}, {"h3", "secret"},
                                              {"h4", "HTML@English"}, {"h6", callId}, {"h7", "alice"}};
        EXPECT_EQ(forms[0], expected);
        EXPECT_FALSE(client->controller.state().inConversation());
        EXPECT_TRUE(client->controller.state().chatCallId().isEmpty());
        EXPECT_EQ(client->caption(), "Call");
        EXPECT_EQ(client->topLine(), "You hung up.");
        // Clearing the responder makes the next iteration's openConversation use the service's
        // default replies.
        service.setResponder(nullptr);
    }
}

TEST_F(ChatControllerTest, ConversationKeepsWhatWasWrittenThroughALanguageSwitchWithEachLinesTime)
{
    LanguageState::instance().reset();
    // The dictionary file holds pairs: each English line is followed by its Portuguese form.
    ASSERT_TRUE(Win1252::writeLines(folder.filePath(QStringLiteral("inglPort.tra")),
        {QStringLiteral("Hello"), QString::fromUtf8("Ol\u00e1"), QStringLiteral("Good bye!"), QStringLiteral("Adeus!"),
         QStringLiteral("You:"), QStringLiteral("Eu:"), QStringLiteral("Accepted call from"),
         QStringLiteral("Chamada aceite de")}));
    LoadDictionary();
    LanguageSwitch languageSwitch;
    languageSwitch.setWindows({&client->page});
    // The fixed clock sets the time stamped on each line, and the set calls advance it between
    // events.
    FixedClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 5)));
    client->page.nameToCallEdit()->setText(QStringLiteral("carol"));
    client->controller.HandleChatEvent(page(QStringLiteral("Accept Call"), callId));
    clock.set(QDateTime(QDate(2026, 3, 2), QTime(9, 7)));
    client->controller.HandleChatEvent(page(QStringLiteral("Text"), QStringLiteral("Hello")));
    clock.set(QDateTime(QDate(2026, 3, 2), QTime(10, 41)));
    client->page.phraseButtons().at(5)->click();

    const QStringList english{"10:41  You: Good bye!", "09:07  carol: Hello", "09:05  Accepted call from \"carol\""};
    EXPECT_EQ(client->shownLines(), english);
    // Only the app's own words are retranslated: the "You:" prefix and the accepted-call line
    // change. The partner's text and the sent phrase stay as written, and every time stamp is
    // kept.
    languageSwitch.SwitchToPortuguese();
    EXPECT_EQ(client->shownLines(), QStringList({"10:41  Eu: Good bye!", "09:07  carol: Hello",
                                                 "09:05  Chamada aceite de \"carol\""}));
    languageSwitch.SwitchToEnglish();
    EXPECT_EQ(client->shownLines(), english);
    // The language state and the dictionary are shared by every test, so both are reset to leave
    // later tests in English with no entries.
    LanguageState::instance().reset();
    Dictionary::instance().clear();
}

} // namespace
