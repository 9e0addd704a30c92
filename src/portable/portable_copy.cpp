#include "portable_copy.h"

#include "contact_store.h"
#include "copy_files.h"
#include "desktop.h"
#include "dialogs.h"
#include "translator.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString dataFolder = QString::fromLatin1(ContactStore::folderName);
const QString backupFolder = QStringLiteral("backup");
const QString settingsFile = QStringLiteral("SendalixSMS.ini");

void reportWriteFailure()
{
    ShowMessage(Translate(QStringLiteral(
        "Could not write all files. Check if there is space and that it is a writable medium.")));
}

bool sameFolder(const QString &one, const QString &other)
{
    const QString canonical = QFileInfo(one).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(other).canonicalFilePath();
}

bool ensureFolder(const QString &path)
{
    return QFileInfo(path).isDir() || QDir().mkdir(path);
}

}

PortableCopy::PortableCopy(Source source)
    : m_source(std::move(source))
{
}

QString PortableCopy::destinationFor(const QString &chosenFolder)
{
    const QString folder = QDir::cleanPath(chosenFolder);
    if (folder.contains(QLatin1String(folderName)))
        return folder;
    return QDir(folder).filePath(QLatin1String(folderName));
}

void PortableCopy::run()
{
    const QString chosen = Dialogs::instance().chooseFolder(
        Translate(QStringLiteral("Where do you want to copy XCM to")), QDir::homePath());
    if (chosen.isEmpty())
        return;
    copyTo(destinationFor(chosen));
}

void PortableCopy::copyTo(const QString &destination)
{
    if (!ensureFolder(destination)) {
        ShowMessage(
            Translate(QStringLiteral("Could not create directory. Check if it is a writable medium.")));
        return;
    }
    // Copying onto the running installation would replace its open tables under it.
    if (sameFolder(destination, m_source.appFolder) || !copyProgramFiles(destination)) {
        reportWriteFailure();
        return;
    }
    const QString data = QDir(destination).filePath(dataFolder);
    if (!QFileInfo(data).isDir()
        && !(QDir().mkdir(data) && ensureFolder(QDir(destination).filePath(backupFolder)))) {
        ShowMessage(Translate(
            QStringLiteral("Could not create directory for data. Check if it is a writable medium.")));
        return;
    }
    // An empty data folder leaves nothing worth starting.
    if (!CopyFiles(QDir(m_source.appFolder).filePath(dataFolder) + QStringLiteral("/*.*"), data,
            Translate(QStringLiteral("Database"))))
        return;
    if (!replaceTablesWithBackups(data)) {
        reportWriteFailure();
        return;
    }
    offerToStart(destination);
}

// Every file the copy needs that this installation has; one that is there but fails to copy
// fails the whole copy.
bool PortableCopy::copyProgramFiles(const QString &destination) const
{
    const std::pair<QString, QString> files[] = {
        { m_source.executableName, Translate(QStringLiteral("Program")) },
        { settingsFile, Translate(QStringLiteral("Initial settings")) },
        { QStringLiteral("inglPort.tra"), Translate(QStringLiteral("Translations")) },
        { QStringLiteral("hashedSyncML.sml"), Translate(QStringLiteral("SyncML information")) },
        { QStringLiteral("SendalixService.ini"), QStringLiteral("SendalixService.ini") },
        { QStringLiteral("countryNameAndPrefixes.txt"), QStringLiteral("countryNameAndPrefixes.txt") },
    };
    for (const auto &[name, title] : files) {
        const QString source = QDir(m_source.appFolder).filePath(name);
        if (QFileInfo(source).isFile() && !CopyFiles(source, destination, title))
            return false;
    }
    return true;
}

// The table files copied with the folder may have been caught in the middle of a write; the
// backups taken now replace them with whole ones.
bool PortableCopy::replaceTablesWithBackups(const QString &data) const
{
    return !m_source.store || m_source.store->BackupTablesTo(data);
}

void PortableCopy::offerToStart(const QString &destination) const
{
    QString question
        = Translate(QStringLiteral("Copy successful. Want to execute from new directory for test?"));
    if (m_source.passwordStaysBehind
        && m_source.passwordStaysBehind(QDir(destination).filePath(settingsFile)))
        question
            = Translate(QStringLiteral("The SyncML password is protected for this user on this computer: on "
                                       "another computer it reads as empty and must be typed again."))
            + QStringLiteral("\n\n") + question;
    if (!AskYesNo(question))
        return;
    if (Desktop::instance().startProgram(QDir(destination).filePath(m_source.executableName), {}) == 0)
        reportWriteFailure();
}
