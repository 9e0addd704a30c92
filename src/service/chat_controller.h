#pragma once

#include "chat_log.h"
#include "chat_state.h"
#include "chat_worker.h"

#include <QObject>

class ChatPage;
class QAbstractButton;
class ServiceSession;

// The behaviour of the Chat page: calling, answering, sending lines, hanging up, and the events
// the poll worker brings. Everything here runs on the user-interface thread.
class ChatController : public QObject
{
    Q_OBJECT
public:
    // Wires the page's controls; the worker starts whenever the session enters the signed-in
    // state. The session must outlive the controller.
    ChatController(ServiceSession &session, ChatPage &page, QObject *parent = nullptr);
    ~ChatController() override;

    const ChatState &state() const { return m_state; }
    const ChatLog &log() const { return m_log; }
    ChatWorker &worker() { return m_worker; }

    void StartChatWorker();
    void StopChatWorker();

    void BitBtnCallHangClick();
    void BitBtn1Click();
    // Shared by the six phrase buttons: sends the pressed button's caption as shown.
    void Button37Click(QAbstractButton *pressed);

    void CallOrHang();
    void HangUp();
    bool SendChatText(const QString &text);
    // May be entered again while one of its own message boxes is open: every change is made
    // before a box shows, and an answer given late is checked against the state it finds.
    void HandleChatEvent(const QString &reply);
    void AnswerIncomingCall(const QString &detail);

protected:
    // The conversation is shown again in the new language: the program's words change, what the
    // users wrote does not.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showNewestLine();
    void showCallCaption();

    ServiceSession &m_session;
    ChatPage &m_page;
    ChatState m_state;
    ChatLog m_log;
    ChatWorker m_worker;
};
