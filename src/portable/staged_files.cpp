/*
 * Moves a staging folder's files into a destination all or none: commit first moves every
 * destination file that a staged file or an alsoSetAside entry would meet into the aside folder,
 * then moves the staged files in. Each move and each folder it makes is recorded, so a failure can
 * undo them in reverse.
 */
#include "staged_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <filesystem>

StagedFiles::StagedFiles(QString staging, QString destination, QString aside)
    : m_staging(std::move(staging))
    , m_destination(std::move(destination))
    , m_aside(std::move(aside))
{
}

QStringList StagedFiles::files() const
{
    QStringList relative;
    // Hidden files are included; folders are not listed themselves, only the files in them.
    QDirIterator it(m_staging, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    const QDir staging(m_staging);
    while (it.hasNext())
        relative << staging.relativeFilePath(it.next());
    relative.sort();
    return relative;
}

bool StagedFiles::move(const QString &from, const QString &to)
{
    QStringList missing;
    // Climbs from the target's folder to the first that exists, prepending each, so folders are
    // made outermost first.
    for (QString folder = QFileInfo(to).absolutePath(); !QFileInfo::exists(folder);
         folder = QFileInfo(folder).absolutePath())
        missing.prepend(folder);
    for (const QString &folder : missing) {
        if (!QDir().mkdir(folder))
            return false;
        m_madeFolders << folder;
    }
    std::error_code error;
    // The error-code form reports a failed rename here instead of throwing.
    std::filesystem::rename(from.toStdU16String(), to.toStdU16String(), error);
    if (error)
        return false;
    m_done.append({ from, to });
    return true;
}

void StagedFiles::rollBack()
{
    std::error_code error;
    // Reverse order sends staged files back to staging before the set-aside originals return to
    // the paths this frees.
    for (auto it = m_done.crbegin(); it != m_done.crend(); ++it)
        std::filesystem::rename(it->second.toStdU16String(), it->first.toStdU16String(), error);
    m_done.clear();
    // Only folders left empty go: one still holding a file that could not move back stays.
    for (auto it = m_madeFolders.crbegin(); it != m_madeFolders.crend(); ++it)
        QDir().rmdir(*it);
    m_madeFolders.clear();
}

bool StagedFiles::commit()
{
    const QDir staging(m_staging);
    const QDir destination(m_destination);
    const QDir aside(m_aside);
    const QStringList staged = files();
    // An entry the destination lacks is skipped, so alsoSetAside paths need not exist.
    for (const QString &file : staged + m_alsoAside) {
        if (QFileInfo::exists(destination.filePath(file))
            && !move(destination.filePath(file), aside.filePath(file))) {
            rollBack();
            return false;
        }
    }
    for (const QString &file : staged) {
        if (!move(staging.filePath(file), destination.filePath(file))) {
            rollBack();
            return false;
        }
    }
    // On success the records are dropped, so nothing can undo the placed files.
    m_done.clear();
    m_madeFolders.clear();
    return true;
}
