#include "copy_files.h"

#include "matching_entries.h"
#include "progress_display.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QUuid>

#include <filesystem>

namespace {

// The wait cursor for the length of a copy; the progress window, when used, is closed however
// the copy ends (closing also drops the window's percentage source).
class CopyScreen {
public:
    explicit CopyScreen(bool withWindow)
        : m_withWindow(withWindow)
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            m_cursor = true;
        }
    }
    ~CopyScreen()
    {
        if (m_withWindow)
            ProgressDisplay::instance().close();
        if (m_cursor)
            QGuiApplication::restoreOverrideCursor();
    }
    CopyScreen(const CopyScreen &) = delete;
    CopyScreen &operator=(const CopyScreen &) = delete;

private:
    bool m_withWindow;
    bool m_cursor = false;
};

QString withoutAllFilesPattern(const QString &folder)
{
    if (folder.endsWith("/*.*") || folder.endsWith("\\*.*"))
        return folder.chopped(4);
    return folder;
}

bool copyOver(const QString &source, const QString &destination)
{
    // Copying a file onto itself would delete it before reading it.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(destination).canonicalFilePath())
        return false;
    // The old file stays until a whole new one stands beside it, so a failed copy loses nothing.
    const QFileInfo target(destination);
    const QString part = target.dir().filePath(u'.' + target.fileName() + u'.'
        + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".part"));
    if (!QFile::copy(source, part))
        return false;
    std::error_code error;
    std::filesystem::rename(part.toStdU16String(), destination.toStdU16String(), error);
    if (error) {
        QFile::remove(part);
        return false;
    }
    return true;
}
}

bool CopyFiles(const QString &sourcePattern, const QString &destinationFolder, const QString &progressCaption)
{
    const QString folder = withoutAllFilesPattern(destinationFolder);
    const bool withWindow = !progressCaption.isEmpty();
    ProgressDisplay &progress = ProgressDisplay::instance();
    int copied = 0;
    int total = 0;
    bool anyCopied = false;
    try {
        CopyScreen screen(withWindow);
        const QFileInfoList files = MatchingEntries(sourcePattern, QDir::Files);
        if (withWindow) {
            total = int(files.size());
            progress.setSource([&copied, total, &progress] {
                if (total > 0)
                    return copied * 100 / total;
                return qMin(progress.position() + 5, 100);
            });
            progress.setCaption(progressCaption);
            progress.setCancelVisible(false);
            progress.show();
        }
        for (const QFileInfo &file : files) {
            // A cancel flag left from an earlier showing means nothing to a copy without window.
            if (withWindow && progress.cancelled())
                break;
            if (copyOver(file.filePath(), QDir(folder).filePath(file.fileName()))) {
                ++copied;
                anyCopied = true;
            }
            if (withWindow)
                progress.tick();
            QCoreApplication::processEvents();
        }
    } catch (...) {
        // Nothing to report: the result stays what it was when the copy stopped.
    }
    return anyCopied;
}
