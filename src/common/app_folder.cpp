/*
 * Resolves where program files live: a folder set through setPath replaces the executable's folder
 * for every later path and file lookup, until resetToExecutableFolder clears it.
 */
#include "app_folder.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString &overridePath()
{
    static QString folder;
    return folder;
}
}

QString AppFolder::path()
{
    if (!overridePath().isEmpty())
        return overridePath();
    return QCoreApplication::applicationDirPath();
}

QString AppFolder::filePath(const QString &name)
{
    return QDir(path()).filePath(name);
}

void AppFolder::setPath(const QString &folder)
{
    // Stored absolute, so a later change of working directory cannot move it.
    overridePath() = QDir(folder).absolutePath();
}

void AppFolder::resetToExecutableFolder()
{
    overridePath().clear();
}
