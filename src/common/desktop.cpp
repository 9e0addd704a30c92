/*
 * Connects the program to the desktop through Qt and the xdg-email tool. A replacement set with
 * install takes every call until cleared; otherwise a static system implementation answers.
 */
#include "desktop.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace {

// Some mail programs keep the hand-over running while their compose window is open: after this
// long the mail counts as handed over and the process is left to finish on its own.
constexpr int handOverWaitMs = 10000;

int runToExit(const QString &program, const QStringList &arguments)
{
    // Allocated on the heap so it can outlive this call when the hand-over keeps running;
    // deleteLater on finished then frees it.
    auto *process = new QProcess;
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QEventLoop loop;
    QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(handOverWaitMs, &loop, &QEventLoop::quit);
    process->start(program, arguments);
    // A program that could not start is deleted here at once and reported as -1.
    if (!process->waitForStarted()) {
        delete process;
        return -1;
    }
    // Waits for exit, an error or the ten-second limit, ignoring user input meanwhile.
    if (process->state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Still running after the wait: counted as handed over, and the process frees itself once it
    // finishes.
    if (process->state() != QProcess::NotRunning)
        return 0;
    const int status = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    process->deleteLater();
    return status;
}

class SystemDesktop final : public Desktop {
public:
    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }

    int handOverMail(const Mail &mail) override
    {
        // Example: to ["a@b"], subject "Hi" and no body give the arguments --subject Hi a@b; empty
        // fields add no option.
        QStringList arguments;
        if (!mail.subject.isEmpty())
            arguments << "--subject" << mail.subject;
        if (!mail.body.isEmpty())
            arguments << "--body" << mail.body;
        for (const QString &file : mail.attachments)
            arguments << "--attach" << file;
        arguments << mail.to;
        return runToExit(QStringLiteral("xdg-email"), arguments);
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
