#pragma once

#include "dialogs.h"

#include <QPointer>
#include <QWidget>

// The real message boxes and file choices, as modal Qt dialogs over the active window.
class WidgetDialogs final : public Dialogs
{
public:
    // Closes the open boxes and opens none from now on: messages go to the error output, questions
    // are answered No and choices cancelled. For a process the system has told to end, where nobody
    // may be there to answer.
    void stopShowing();

    void message(const QString &text, Kind kind) override;
    bool askYesNo(const QString &text) override;
    std::optional<QString> inputText(const QString &caption, const QString &prompt,
                                     const QString &initial) override;
    QString chooseOpenFile(const QString &caption, const QString &folder, const QString &filter) override;
    QString chooseSaveFile(const QString &caption, const QString &proposedPath,
                           const QString &filter) override;
    QString chooseFolder(const QString &caption, const QString &folder) override;
    void closeAll() override;

private:
    bool m_stopped = false;
};
