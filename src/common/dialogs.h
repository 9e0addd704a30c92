#pragma once

#include <QString>
#include <optional>

// Every message box, input box and file choice of the program goes through this seam,
// so tests can script the answers and read what was shown.
class Dialogs
{
public:
    enum class Kind { Confirmation, Information, Warning, Error };

    virtual ~Dialogs() = default;

    // A box with a single OK button.
    virtual void message(const QString &text, Kind kind = Kind::Confirmation) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool askYesNo(const QString &text) = 0;
    // An input box; nullopt when the user cancels.
    virtual std::optional<QString> inputText(const QString &caption, const QString &prompt,
                                             const QString &initial) = 0;
    // File choices; an empty text when the user cancels.
    virtual QString chooseOpenFile(const QString &caption, const QString &folder,
                                   const QString &filter) = 0;
    virtual QString chooseSaveFile(const QString &caption, const QString &proposedPath,
                                   const QString &filter) = 0;
    // A folder choice; an empty text when the user cancels (and from doubles that script none).
    virtual QString chooseFolder(const QString &caption, const QString &folder);
    // Closes every box that is open now (used when the program is told to end).
    virtual void closeAll() = 0;

    static Dialogs &instance();
    // Takes no ownership; nullptr restores the default (which answers No / cancel to everything).
    static void install(Dialogs *dialogs);
};

// Shorthands for the common cases.
void ShowMessage(const QString &text, Dialogs::Kind kind = Dialogs::Kind::Confirmation);
bool AskYesNo(const QString &text);
