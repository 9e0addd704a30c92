/*
 * Routes every dialog request through Dialogs::instance, which returns the installed
 * implementation or, when none is installed, a silent one that shows nothing and answers No,
 * cancel or empty. ShowMessage and AskYesNo forward to whichever is current.
 */
#include "dialogs.h"

namespace {

// Used before the real windows are installed, and by code that runs without a screen.
class SilentDialogs final : public Dialogs
{
public:
    void message(const QString &, Kind) override {}
    bool askYesNo(const QString &) override { return false; }
    std::optional<QString> inputText(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    QString chooseOpenFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseSaveFile(const QString &, const QString &, const QString &) override { return {}; }
    void closeAll() override {}
};

Dialogs *&installed()
{
    static Dialogs *dialogs = nullptr;
    return dialogs;
}

}

// The default folder choice cancels, so implementations that do not override it return an empty
// path.
QString Dialogs::chooseFolder(const QString &, const QString &)
{
    return {};
}

Dialogs &Dialogs::instance()
{
    static SilentDialogs silent;
    return installed() ? *installed() : silent;
}

void Dialogs::install(Dialogs *dialogs)
{
    installed() = dialogs;
}

void ShowMessage(const QString &text, Dialogs::Kind kind)
{
    Dialogs::instance().message(text, kind);
}

bool AskYesNo(const QString &text)
{
    return Dialogs::instance().askYesNo(text);
}
