#pragma once

#include <QList>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The "Chat" page of the main window: the name to call, the line to send, the quick phrases
// and the conversation log (newest line on top).
class ChatPage : public QWidget
{
    Q_OBJECT
public:
    explicit ChatPage(QWidget *parent = nullptr);

    QLineEdit *nameToCallEdit() const { return m_editNameToCall; }
    QPushButton *callHangButton() const { return m_bitBtnCallHang; }
    QPlainTextEdit *textToSendMemo() const { return m_memoTextToSend; }
    QPushButton *sendButton() const { return m_bitBtn1; }
    // The six buttons that send their own caption, in design order.
    const QList<QPushButton *> &phraseButtons() const { return m_phraseButtons; }
    QPlainTextEdit *conversationMemo() const { return m_memoConversation; }

private:
    QLineEdit *m_editNameToCall;
    QPushButton *m_bitBtnCallHang;
    QPlainTextEdit *m_memoTextToSend;
    QPushButton *m_bitBtn1;
    QList<QPushButton *> m_phraseButtons;
    QPlainTextEdit *m_memoConversation;
};
