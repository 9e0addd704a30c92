#include "chat_controller.h"

#include "chat_page.h"
#include "dialogs.h"
#include "sendable_text.h"
#include "service_reply.h"
#include "service_session.h"
#include "translator.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace {
const QString answerCallEvent = QStringLiteral("Answer Call");
const QString acceptCallEvent = QStringLiteral("Accept Call");
const QString refuseCallEvent = QStringLiteral("Refuse Call");
const QString hangCallEvent = QStringLiteral("Hang Call");
const QString html = QStringLiteral("HTML");

QString withLineFeeds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(u'\r', u'\n');
}

// The service and its other clients expect line breaks as CR LF.
QString withWireLineBreaks(const QString &text)
{
    return withLineFeeds(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}
}

ChatController::ChatController(ServiceSession &session, ChatPage &page, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_page(page)
    , m_worker(session.client())
{
    connect(&m_worker, &ChatWorker::replyArrived, this, &ChatController::HandleChatEvent, Qt::QueuedConnection);
    connect(&m_session, &ServiceSession::enteredSignedInState, this, &ChatController::StartChatWorker);
    connect(m_page.callHangButton(), &QPushButton::clicked, this, &ChatController::BitBtnCallHangClick);
    connect(m_page.sendButton(), &QPushButton::clicked, this, &ChatController::BitBtn1Click);
    for (QPushButton *button : m_page.phraseButtons())
        connect(button, &QPushButton::clicked, this, [this, button] { Button37Click(button); });
}

ChatController::~ChatController()
{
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
    if (!reply.m.isEmpty()) {
        ShowMessage(Translate(reply.m) + u' ' + Translate(reply.m2));
        return;
    }
    StartChatWorker();
    insertLine(Translate(QStringLiteral("Waiting for an answer from")) + QStringLiteral(" \"") + reply.m2 + u'"');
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
    m_session.client().SendServiceRequest(
        QStringLiteral("HANG"), {{2, account.user}, {3, account.password}, {4, html}, {6, callId}, {7, account.user}});
    insertLine(QStringLiteral("You hang up!"));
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
    insertLine(QStringLiteral("You: ") + text);
    return true;
}

void ChatController::HandleChatEvent(const QString &replyText)
{
    const ServiceReply reply = ParseServiceReply(replyText);
    if (m_state.inConversation()) {
        if (reply.m == hangCallEvent) {
            m_state.close();
            showCallCaption();
            insertLine(QStringLiteral("Other party hang up!"));
            ShowMessage(Translate(QStringLiteral("Other party hang up!")));
        } else {
            insertLine(m_state.chatPartner() + QStringLiteral(": ") + reply.m2);
        }
        return;
    }
    if (reply.m == acceptCallEvent) {
        m_state.open(m_page.nameToCallEdit()->text(), reply.m2.left(ChatState::callIdLength));
        showCallCaption();
        insertLine(QStringLiteral("Accepted call from \"") + m_state.chatPartner() + u'"');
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
        m_session.client().SendServiceRequest(QStringLiteral("Refuse Call"), {{5, call.callId}});
        return;
    }
    m_state.open(call.caller, call.callId);
    showCallCaption();
    insertLine(QStringLiteral("You accepted a call from ") + m_state.chatPartner());
    m_session.client().SendServiceRequest(QStringLiteral("Accept Call"), {{5, call.callId}});
}

void ChatController::showCallCaption()
{
    const QString caption = m_state.inConversation() ? QStringLiteral("Hang") : QStringLiteral("Call");
    m_page.callHangButton()->setText(Translate(caption));
}

void ChatController::insertLine(const QString &line)
{
    const QString text = withLineFeeds(line);
    QPlainTextEdit *log = m_page.conversationMemo();
    if (log->document()->isEmpty()) {
        log->setPlainText(text);
        return;
    }
    QTextCursor cursor(log->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(text + u'\n');
}
