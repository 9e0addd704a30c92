#include "desktop.h"

#include <QDesktopServices>
#include <QProcess>

namespace {

class SystemDesktop final : public Desktop
{
public:
    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }

    bool composeMail(const Mail &mail) override
    {
        QStringList arguments;
        if (!mail.subject.isEmpty())
            arguments << "--subject" << mail.subject;
        if (!mail.body.isEmpty())
            arguments << "--body" << mail.body;
        for (const QString &file : mail.attachments)
            arguments << "--attach" << file;
        arguments << mail.to;
        return startProgram("xdg-email", arguments) != 0;
    }

    qint64 startProgram(const QString &program, const QStringList &arguments) override
    {
        qint64 pid = 0;
        if (!QProcess::startDetached(program, arguments, QString(), &pid))
            return 0;
        return pid;
    }
};

Desktop *&installed()
{
    static Desktop *desktop = nullptr;
    return desktop;
}

}

Desktop &Desktop::instance()
{
    static SystemDesktop system;
    return installed() ? *installed() : system;
}

void Desktop::install(Desktop *desktop)
{
    installed() = desktop;
}
