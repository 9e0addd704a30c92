/*
 * Resolves folder names under the application folder, then creates, seeds or removes those
 * folders; each call stands alone and none reports failure. markStartingUp and clearStartingUp
 * bracket a start-up.
 */
#include "startup_folders.h"

#include "copy_files.h"

#include <QDir>

namespace {
const QString databaseFolder = QStringLiteral("smsSendalixDatabase");
const QString contactsFolder = QStringLiteral("ContactsSendalixDatabase");
const QString initialFolder = QStringLiteral("initialDatabase");
const QString startingUpFolder = QStringLiteral("startingUp");
}

StartupFolders::StartupFolders(QString appFolder)
    : m_appFolder(std::move(appFolder))
{
}

QString StartupFolders::path(const QString &name) const
{
    return QDir(m_appFolder).filePath(name);
}

void StartupFolders::createDatabaseFolder() const
{
    // mkpath also succeeds when the folder already exists; its result is ignored.
    QDir().mkpath(path(databaseFolder));
}

void StartupFolders::copyInitialDatabase() const
{
    const QString target = path(contactsFolder);
    // An existing contacts folder counts as already seeded, even when empty, so nothing is copied
    // over it.
    if (QDir(target).exists())
        return;
    QDir().mkpath(target);
    CopyFiles(path(initialFolder) + QStringLiteral("/*.*"), target);
}

void StartupFolders::markStartingUp() const
{
    QDir().mkpath(path(startingUpFolder));
}

void StartupFolders::clearStartingUp() const
{
    // rmdir removes only an empty folder; its result is ignored.
    QDir().rmdir(path(startingUpFolder));
}
