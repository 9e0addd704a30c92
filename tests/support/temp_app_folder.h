#pragma once

#include "app_folder.h"

#include <QTemporaryDir>

// Points the program's folder at a fresh temporary folder for the life of the object.
class TempAppFolder
{
public:
    TempAppFolder() { AppFolder::setPath(m_dir.path()); }
    ~TempAppFolder() { AppFolder::resetToExecutableFolder(); }

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};
