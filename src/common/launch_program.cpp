/*
 * Refuses overlong or empty command lines with 0; otherwise splits them shell-style and returns
 * whatever the desktop layer's startProgram gives.
 */
#include "launch_program.h"

#include "desktop.h"

#include <QProcess>

qint64 LaunchProgram(const QString &commandLine)
{
    constexpr qsizetype longestCommandLine = 255;
    if (commandLine.size() > longestCommandLine)
        return 0;
    QStringList arguments = QProcess::splitCommand(commandLine);
    if (arguments.isEmpty())
        return 0;
    const QString program = arguments.takeFirst();
    return Desktop::instance().startProgram(program, arguments);
}
