/*
 * Runs the Chat page's call, answer, send and hang-up actions against the service session, keeping
 * the open conversation in a ChatState and every shown line in a ChatLog. Button clicks lead to
 * CallOrHang or SendChatText, which send service requests; events the worker brings arrive queued
 * in HandleChatEvent. The caption and the conversation view are refreshed from the state and the
 * log after each change, the newest line on top.
 */
#include "chat_controller.h"

#include "chat_page.h"
#include "dialogs.h"
#include "sendable_text.h"
#include "service_reply.h"
#include "service_session.h"
#include "translator.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace {
// Compared with the m field of each reply in HandleChatEvent.
const QString answerCallEvent = QStringLiteral("Answer Call");
const QString acceptCallEvent = QStringLiteral("Accept Call");
const QString refuseCallEvent = QStringLiteral("Refuse Call");
const QString hangCallEvent = QStringLiteral("Hang Call");
// Sent as field 4 of the CALL and HANG requests.
const QString html = QStringLiteral("HTML");

// Kept in English: the log translates notices when shown, and the message box translates it
// separately.
const QString otherPartyHungUp = QStringLiteral("The other party hung up.");

// The service and its other clients expect line breaks as CR LF.
QString withWireLineBreaks(QString text)
{
    // Collapsing CR LF first keeps it from doubling. Example: "a\r\nb\rc" becomes "a\nb\rc", then
    // "a\nb\nc", then "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(u'\r', u'\n').replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

QString quoted(const QString &name)
{
    // Starts with a space because a notice is shown as its words and data joined with nothing
    // between.
    return QStringLiteral(" \"") + name + u'"';
}
}

ChatController::ChatController(ServiceSession &session, ChatPage &page, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_page(page)
    , m_worker(session.client())
{
    // Queued, so each reply is handled from this object's event loop, one at a time.
    connect(&m_worker, &ChatWorker::replyArrived, this, &ChatController::HandleChatEvent, Qt::QueuedConnection);
    connect(&m_session, &ServiceSession::enteredSignedInState, this, &ChatController::StartChatWorker);
    connect(m_page.callHangButton(), &QPushButton::clicked, this, &ChatController::BitBtnCallHangClick);
    connect(m_page.sendButton(), &QPushButton::clicked, this, &ChatController::BitBtn1Click);
    for (QPushButton *button : m_page.phraseButtons())
        connect(button, &QPushButton::clicked, this, [this, button] { Button37Click(button); });
    // What the users wrote is theirs: the language switch's walk leaves the conversation alone.
    m_page.conversationMemo()->setProperty("Composed", true);
    m_page.conversationMemo()->installEventFilter(this);
}

ChatController::~ChatController()
{
    // Stopped here, while the state and log the worker's replies reach still exist.
    m_worker.StopChatWorker();
}

void ChatController::StartChatWorker()
{
    m_worker.StartChatWorker();
}

void ChatController::StopChatWorker()
{
    m_worker.StopChatWorker();
}

void ChatController::BitBtnCallHangClick()
{
    CallOrHang();
}

void ChatController::BitBtn1Click()
{
    // Cleared only when the text went out, so rejected or failed text stays to be edited.
    if (SendChatText(m_page.textToSendMemo()->toPlainText()))
        m_page.textToSendMemo()->clear();
}

void ChatController::Button37Click(QAbstractButton *pressed)
{
    SendChatText(pressed->text());
}

void ChatController::CallOrHang()
{
    // The button reads "Hang" exactly while a conversation is open.
    if (m_state.inConversation()) {
        HangUp();
        return;
    }
    QLineEdit *nameToCall = m_page.nameToCallEdit();
    // Blank or whitespace-only names are refused, though the name is sent untrimmed.
    if (nameToCall->text().trimmed().isEmpty()) {
        ShowMessage(Translate(QStringLiteral("Input the Sendalix user you want to call.")));
        nameToCall->setFocus();
        return;
    }
    if (!m_session.EnsureSignedIn())
        return;
    const ServiceSession::Credentials account = m_session.credentials();
    const ServiceClient::Result result = m_session.client().SendServiceRequest(
        QStringLiteral("CALL"),
        {{2, account.user}, {3, account.password}, {4, html}, {6, nameToCall->text()}, {7, account.user}});
    if (!result.ok)
        return;
    const ServiceReply reply = ParseServiceReply(result.body);
    // A non-empty m is an error: m and m2 are translated separately and shown joined by a space.
    if (!reply.m.isEmpty()) {
        ShowMessage(Translate(reply.m) + u' ' + Translate(reply.m2));
        return;
    }
    // The conversation opens only when an Accept Call event arrives; the worker must run to bring
    // it.
    StartChatWorker();
    m_log.addNotice(QStringLiteral("Waiting for an answer from"), quoted(reply.m2));
    showNewestLine();
}

void ChatController::HangUp()
{
    if (!m_state.inConversation())
        return;
    // Closed before the request: events handled while it waits find no open conversation.
    const QString callId = m_state.chatCallId();
    m_state.close();
    showCallCaption();
    const ServiceSession::Credentials account = m_session.credentials();
    // The reply is not checked: the conversation is already closed here whatever the service
    // answers.
    m_session.client().SendServiceRequest(
        QStringLiteral("HANG"), {{2, account.user}, {3, account.password}, {4, html}, {6, callId}, {7, account.user}});
    m_log.addNotice(QStringLiteral("You hung up."));
    showNewestLine();
}

bool ChatController::SendChatText(const QString &text)
{
    if (!m_state.inConversation()) {
        ShowMessage(Translate(QStringLiteral("You are not in a conversation. Call someone first.")));
        return false;
    }
    if (text.trimmed().isEmpty()) {
        ShowMessage(Translate(QStringLiteral("Input first some text")));
        m_page.textToSendMemo()->setFocus();
        return false;
    }
    if (!ConfirmSendableText(text)) {
        m_page.textToSendMemo()->setFocus();
        return false;
    }
    const ServiceSession::Credentials account = m_session.credentials();
    const ServiceClient::Result result = m_session.client().SendServiceRequest(
        QStringLiteral("CALL NEW TEXT"), {{2, account.user},
                                          {3, account.password},
                                          {5, withWireLineBreaks(text)},
                                          {6, m_state.chatCallId()},
                                          {8, QStringLiteral("DO NOT GENERATE MENU")}});
    if (!result.ok)
        return false;
    // What went out: characters the service cannot carry arrived as "?".
    m_log.addOwnText(TextAsSent(text));
    showNewestLine();
    return true;
}

void ChatController::HandleChatEvent(const QString &replyText)
{
    const ServiceReply reply = ParseServiceReply(replyText);
    // While a conversation is open, every event but Hang Call is taken as a partner line whose
    // text is m2.
    if (m_state.inConversation()) {
        if (reply.m == hangCallEvent) {
            m_state.close();
            showCallCaption();
            m_log.addNotice(otherPartyHungUp);
            showNewestLine();
            // The box shows last, after the state and the log have changed.
            ShowMessage(Translate(otherPartyHungUp));
        } else {
            m_log.addPartnerText(m_state.chatPartner(), reply.m2);
            showNewestLine();
        }
        return;
    }
    if (reply.m == acceptCallEvent) {
        // The partner's name comes from the name field, and the call id is the first callIdLength
        // characters of m2.
        m_state.open(m_page.nameToCallEdit()->text(), reply.m2.left(ChatState::callIdLength));
        showCallCaption();
        m_log.addNotice(QStringLiteral("Accepted call from"), quoted(m_state.chatPartner()));
        showNewestLine();
    } else if (reply.m == answerCallEvent) {
        AnswerIncomingCall(reply.m2);
    } else if (reply.m == refuseCallEvent) {
        ShowMessage(Translate(QStringLiteral("Call refused")));
    }
}

void ChatController::AnswerIncomingCall(const QString &detail)
{
    const ChatState::IncomingCall call = ChatState::splitIncomingCall(detail);
    const bool accepted =
        AskYesNo(Translate(QStringLiteral("Answer call from \"")) + call.caller + QStringLiteral("\"?"));
    // Another call may have been taken while the question was open; only one can be held.
    if (!accepted || m_state.inConversation()) {
        // A refusal carries only the call id, in field 5.
        m_session.client().SendServiceRequest(QStringLiteral("Refuse Call"), {{5, call.callId}});
        return;
    }
    // Opened and shown before the Accept Call request goes out, as HangUp closes before its own
    // request.
    m_state.open(call.caller, call.callId);
    showCallCaption();
    // The leading space separates the name, since notice words and data are joined directly.
    m_log.addNotice(QStringLiteral("You accepted a call from"), u' ' + m_state.chatPartner());
    showNewestLine();
    m_session.client().SendServiceRequest(QStringLiteral("Accept Call"), {{5, call.callId}});
}

void ChatController::showCallCaption()
{
    // The English caption is the key; it is translated each time it is shown.
    const QString caption = m_state.inConversation() ? QStringLiteral("Hang") : QStringLiteral("Call");
    m_page.callHangButton()->setText(Translate(caption));
}

void ChatController::showNewestLine()
{
    const QString text = m_log.newestLine();
    QPlainTextEdit *log = m_page.conversationMemo();
    // The first line gets no line break after it, so the view ends the way ChatLog::text does.
    if (log->document()->isEmpty()) {
        log->setPlainText(text);
        return;
    }
    QTextCursor cursor(log->document());
    // Inserted at the start: the view lists the newest line first.
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(text + u'\n');
}

bool ChatController::eventFilter(QObject *watched, QEvent *event)
{
    // Rebuilt from the log, so notices appear in the new language while users' text stays as
    // written.
    if (watched == m_page.conversationMemo() && event->type() == QEvent::LanguageChange)
        m_page.conversationMemo()->setPlainText(m_log.text());
    return QObject::eventFilter(watched, event);
}
