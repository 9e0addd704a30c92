#pragma once

#include <QObject>
#include <functional>

// Carries the chat worker's replies into the user-interface thread, in the order they were posted.
class TMessageReceiver : public QObject {
    Q_OBJECT
public:
    using ChatHandler = std::function<void(const QString &)>;

    explicit TMessageReceiver(QObject *parent = nullptr);

    void setChatHandler(ChatHandler handler) { m_chatHandler = std::move(handler); }

    // Safe from any thread: queues the text for ReceiveAppMessage on this object's thread.
    void post(const QString &text);

public Q_SLOTS:
    void ReceiveAppMessage(const QString &text);

private:
    ChatHandler m_chatHandler;
};
