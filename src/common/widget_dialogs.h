#pragma once

#include "dialogs.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QMessageBox;

// Turns the English name of a standard button ("Yes", "No", "OK", "Cancel") into the text shown.
using ButtonTextTranslator = std::function<QString(const QString &)>;

// Gives the standard buttons of a box the texts the translator makes of their English names;
// Yes and No keep a mnemonic, so a key press still answers the box.
void NameStandardButtons(QMessageBox &box, const ButtonTextTranslator &translate);

// The title of a box over this window: the window's name (its caption up to a " - " status), or
// the program's name when there is no window.
QString BoxTitle(const QWidget *window);

// The real message boxes and file choices, as modal Qt dialogs over the active window.
class WidgetDialogs final : public Dialogs {
public:
    // Without a translator the buttons keep Qt's own texts.
    explicit WidgetDialogs(ButtonTextTranslator translate = {});

    // Closes the open boxes and opens none from now on: messages go to the error output, questions
    // are answered No and choices cancelled. For a process the system has told to end, where nobody
    // may be there to answer.
    void stopShowing();

    void message(const QString &text, Kind kind) override;
    bool askYesNo(const QString &text) override;
    std::optional<QString> inputText(
        const QString &caption, const QString &prompt, const QString &initial) override;
    QString chooseOpenFile(const QString &caption, const QString &folder, const QString &filter) override;
    QString chooseSaveFile(
        const QString &caption, const QString &proposedPath, const QString &filter) override;
    QString chooseFolder(const QString &caption, const QString &folder) override;
    void closeAll() override;

private:
    QString buttonText(const char *english) const;

    ButtonTextTranslator m_translate;
    bool m_stopped = false;
};
