#include "portable_copy.h"

#include "contact_store.h"
#include "copy_files.h"
#include "desktop.h"
#include "dialogs.h"
#include "service_settings.h"
#include "staged_files.h"
#include "tables_summary.h"
#include "translator.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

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

// The path itself when nothing has it yet, else the first free one with "-2", "-3"... appended.
QString unusedName(const QString &path)
{
    QString name = path;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = path + u'-' + QString::number(n);
    return name;
}

// The files beside a table that SQLite would apply to it on opening.
QStringList tableCompanions(const QStringList &stagedFiles)
{
    QStringList companions;
    for (const QString &file : stagedFiles) {
        if (file.startsWith(dataFolder + u'/')) {
            for (const char *suffix : { "-journal", "-wal", "-shm" })
                companions << file + QLatin1String(suffix);
        }
    }
    return companions;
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
        Translate(QStringLiteral("Where do you want to copy Sendalix Contact Manager to?")),
        QDir::homePath());
    if (chosen.isEmpty())
        return;
    copyTo(destinationFor(chosen));
}

void PortableCopy::copyTo(const QString &destination)
{
    // Copying onto the running installation would replace its open tables under it.
    if (sameFolder(destination, m_source.appFolder)) {
        ShowMessage(Translate(QStringLiteral("The program runs from %1: choose another place for the copy."))
                        .arg(QDir::toNativeSeparators(destination)));
        return;
    }
    const bool existed = QFileInfo(destination).isDir();
    if (!ensureFolder(destination)) {
        ShowMessage(
            Translate(QStringLiteral("Could not create directory. Check if it is a writable medium.")));
        return;
    }
    if (gatherAndPlace(destination))
        offerToStart(destination);
    else if (!existed)
        QDir(destination).removeRecursively();
}

// Gathers the copy in a folder inside the destination, asks before replacing tables that hold
// other contacts, and puts everything in place at once. False when the copy is not there whole.
bool PortableCopy::gatherAndPlace(const QString &destination)
{
    QTemporaryDir staging(QDir(destination).filePath(QStringLiteral(".copy-XXXXXX")));
    if (!staging.isValid()) {
        reportWriteFailure();
        return false;
    }
    switch (stage(staging.path())) {
    case Staged::Complete:
        break;
    case Staged::NoDataFolder:
        ShowMessage(Translate(
            QStringLiteral("Could not create directory for data. Check if it is a writable medium.")));
        return false;
    case Staged::NoData:
        // An empty data folder leaves nothing worth starting.
        return false;
    case Staged::Failed:
        reportWriteFailure();
        return false;
    }

    const TablesSummary present = TablesSummary::of(QDir(destination).filePath(dataFolder));
    const TablesSummary copied = TablesSummary::of(QDir(staging.path()).filePath(dataFolder));
    const bool replacesOtherContacts = !present.digest.isEmpty() && !present.sameRowsAs(copied);
    const QString kept
        = unusedName(QDir(destination)
                         .filePath(backupFolder + QStringLiteral("/replaced-")
                             + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"))));
    if (replacesOtherContacts
        && !AskYesNo(
            Translate(QStringLiteral("%1 already holds contact tables that differ from the ones being "
                                     "copied: %2 contacts there, %3 here. Replace them? The tables "
                                     "there are kept in %4."))
                .arg(QDir::toNativeSeparators(destination))
                .arg(present.contacts)
                .arg(copied.contacts)
                .arg(QDir::toNativeSeparators(kept))))
        return false;

    // What is replaced waits here until all the new files are in place, then goes.
    QTemporaryDir aside(QDir(destination).filePath(QStringLiteral(".replaced-XXXXXX")));
    StagedFiles placed(staging.path(), destination, aside.path());
    placed.alsoSetAside(tableCompanions(placed.files()));
    if (!aside.isValid() || !placed.commit() || !ensureFolder(QDir(destination).filePath(backupFolder))) {
        reportWriteFailure();
        return false;
    }
    // Tables that held other contacts are kept; should they fail to move, they stay where they wait.
    if (replacesOtherContacts
        && !(QDir().mkpath(kept)
            && QDir().rename(QDir(aside.path()).filePath(dataFolder), QDir(kept).filePath(dataFolder))))
        aside.setAutoRemove(false);
    return true;
}

PortableCopy::Staged PortableCopy::stage(const QString &staging) const
{
    if (!copyProgramFiles(staging) || !copyServiceCertificate(staging))
        return Staged::Failed;
    // The settings file is written at exit: the one on disk may be older than what is in use.
    if (m_source.writeSettings && !m_source.writeSettings(QDir(staging).filePath(settingsFile)))
        return Staged::Failed;
    const QString data = QDir(staging).filePath(dataFolder);
    if (!QDir().mkdir(data))
        return Staged::NoDataFolder;
    if (!CopyFiles(QDir(m_source.appFolder).filePath(dataFolder) + QStringLiteral("/*.*"), data,
            Translate(QStringLiteral("Database"))))
        return Staged::NoData;
    // The table files copied with the folder may have been caught in the middle of a write; the
    // backups taken now replace them with whole ones.
    if (m_source.store && !m_source.store->BackupTablesTo(data))
        return Staged::Failed;
    return Staged::Complete;
}

// Every file the copy needs that this installation has; one that is there but fails to copy
// fails the whole copy.
bool PortableCopy::copyProgramFiles(const QString &staging) const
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
        if (QFileInfo(source).isFile() && !CopyFiles(source, staging, title))
            return false;
    }
    return true;
}

// The certificate the service settings name, when it lies in the program's folder: the copy's
// settings name it by the same relative path.
bool PortableCopy::copyServiceCertificate(const QString &staging) const
{
    const QString certificate = ServiceSettings::extraCaFile();
    if (certificate.isEmpty())
        return true;
    const QString relative = QDir(m_source.appFolder).relativeFilePath(certificate);
    if (QDir::isAbsolutePath(relative) || relative.startsWith(QLatin1String("..")))
        return true;
    const QString folder = QFileInfo(QDir(staging).filePath(relative)).absolutePath();
    return QDir().mkpath(folder) && CopyFiles(certificate, folder, QFileInfo(certificate).fileName());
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
