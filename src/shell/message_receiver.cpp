/*
 * post queues the text for ReceiveAppMessage on the receiver's thread, which passes it to the chat
 * handler when one is set.
 */
#include "message_receiver.h"

TMessageReceiver::TMessageReceiver(QObject *parent)
    : QObject(parent)
{
}

void TMessageReceiver::post(const QString &text)
{
    QMetaObject::invokeMethod(
        this, [this, text] { ReceiveAppMessage(text); }, Qt::QueuedConnection);
}

void TMessageReceiver::ReceiveAppMessage(const QString &text)
{
    if (m_chatHandler)
        m_chatHandler(text);
}
