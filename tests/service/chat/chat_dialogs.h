#pragma once

#include "dialogs.h"

#include <QStringList>
#include <deque>
#include <functional>

// Records the boxes of the chat and answers its questions. A box can run one piece of work while
// it is open, as the real box's message loop would deliver a waiting event.
class ChatDialogs final : public Dialogs
{
public:
    ChatDialogs();
    ~ChatDialogs() override;

    QStringList shown;
    std::deque<bool> answers;           // to askYesNo; No when empty
    std::function<void()> whileOpen;    // runs inside the next box, then is dropped

    void message(const QString &text, Kind kind) override;
    bool askYesNo(const QString &text) override;
    std::optional<QString> inputText(const QString &, const QString &, const QString &) override;
    QString chooseOpenFile(const QString &, const QString &, const QString &) override;
    QString chooseSaveFile(const QString &, const QString &, const QString &) override;
    void closeAll() override {}

private:
    void runWhileOpen();
};

// Lets the event loop run until condition holds; false when timeoutMs passes first.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 10000);
