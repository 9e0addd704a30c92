#pragma once

#include <QString>

// Starts a program from a command line (program and arguments, quoted as a shell would) without
// waiting for it. Returns its process id, or 0 when it cannot start. Command lines longer than
// 255 characters are refused, never cut.
qint64 LaunchProgram(const QString &commandLine);
