/*
 * Stands in for the program's boxes while installed: the constructor makes it the Dialogs in use
 * and the destructor removes it, so its lifetime must cover every box the clients open. Messages
 * and questions are recorded in order, questions take their answers from the queue, and text and
 * file requests come back cancelled or empty. WaitUntil pumps the event loop in short slices.
 */
#include "chat_dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

ChatDialogs::ChatDialogs()
{
    Dialogs::install(this);
}

ChatDialogs::~ChatDialogs()
{
    Dialogs::install(nullptr);
}

void ChatDialogs::runWhileOpen()
{
    if (!whileOpen)
        return;
    // Taken out and cleared before it runs, so a box opened by the work itself does not run it a
    // second time.
    const std::function<void()> work = std::move(whileOpen);
    whileOpen = nullptr;
    work();
}

void ChatDialogs::message(const QString &text, Kind)
{
    shown << text;
    runWhileOpen();
}

bool ChatDialogs::askYesNo(const QString &text)
{
    shown << text;
    runWhileOpen();
    if (answers.empty())
        return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

std::optional<QString> ChatDialogs::inputText(const QString &, const QString &, const QString &)
{
    return std::nullopt;
}

QString ChatDialogs::chooseOpenFile(const QString &, const QString &, const QString &)
{
    return {};
}

QString ChatDialogs::chooseSaveFile(const QString &, const QString &, const QString &)
{
    return {};
}

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}
