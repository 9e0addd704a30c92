#pragma once

#include "dialogs.h"

#include <QStringList>
#include <deque>

// Records every box shown and answers from a script (No / cancel when the script runs dry).
class ScriptedDialogs final : public Dialogs
{
public:
    ScriptedDialogs() { Dialogs::install(this); }
    ~ScriptedDialogs() override { Dialogs::install(nullptr); }

    QStringList shown;              // texts of every message, question and input box, in order
    QList<Kind> kinds;              // the kind of every message box, in order
    std::deque<bool> yesNoAnswers;  // answers to askYesNo
    std::deque<QString> inputAnswers; // answers to inputText; a cancel once they run out
    std::deque<QString> fileAnswers; // answers to the file and folder choices

    void message(const QString &text, Kind kind) override
    {
        shown << text;
        kinds << kind;
    }
    bool askYesNo(const QString &text) override
    {
        shown << text;
        return take(yesNoAnswers, false);
    }
    std::optional<QString> inputText(const QString &, const QString &prompt, const QString &) override
    {
        shown << prompt;
        if (inputAnswers.empty())
            return std::nullopt;
        return take(inputAnswers, QString());
    }
    QString chooseOpenFile(const QString &, const QString &, const QString &) override
    {
        return take(fileAnswers, QString());
    }
    QString chooseSaveFile(const QString &, const QString &, const QString &) override
    {
        return take(fileAnswers, QString());
    }
    QString chooseFolder(const QString &, const QString &) override { return take(fileAnswers, QString()); }
    void closeAll() override {}

private:
    template <typename T>
    static T take(std::deque<T> &queue, T fallback)
    {
        if (queue.empty())
            return fallback;
        T value = std::move(queue.front());
        queue.pop_front();
        return value;
    }
};
