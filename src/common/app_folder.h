#pragma once

#include <QString>

// The folder that holds the executable: every file of the program lives beside it.
// Tests point it at a temporary folder.
class AppFolder
{
public:
    static QString path();
    static QString filePath(const QString &name);
    static void setPath(const QString &folder);
    static void resetToExecutableFolder();
};
