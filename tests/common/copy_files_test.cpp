/*
 * Tests CopyFiles on temporary source and target folders, with a RecordingProgress installed as
 * the progress display for the lifetime of each fixture. The recorder logs every call CopyFiles
 * makes on the display and can report a cancel after a set number of ticks. Tests compare the
 * target folder's entries and contents, the return value and the call log. A copy run under a
 * small file-size limit shows that a failed overwrite keeps the old bytes.
 */
#include "copy_files.h"
#include "progress_display.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// Records what a copy asks of the progress window; reports a cancel after cancelAfterTicks ticks.
class RecordingProgress final : public ProgressDisplay {
public:
    // Installed on construction and removed on destruction, so no later code reaches a destroyed
    // recorder.
    RecordingProgress() { ProgressDisplay::install(this); }
    ~RecordingProgress() override { ProgressDisplay::install(nullptr); }

    QStringList calls;
    int cancelAfterTicks = -1;

    void setCaption(const QString &caption) override { calls << "caption " + caption; }
    void setCancelVisible(bool visible) override { calls << QString("cancel visible %1").arg(visible); }
    void setSource(Source source) override
    {
        m_source = std::move(source);
        calls << (m_source ? "source" : "no source");
    }
    void setPosition(int percent) override { m_position = percent; }
    int position() const override { return m_position; }
    void show() override { calls << "show"; }
    // Each tick asks the source CopyFiles set for the percent done and logs it.
    void tick() override
    {
        m_position = m_source();
        ++m_ticks;
        calls << QString("tick %1").arg(m_position);
    }
    // A negative cancelAfterTicks never cancels; 0 reports a cancel before any tick.
    bool cancelled() const override { return cancelAfterTicks >= 0 && m_ticks >= cancelAfterTicks; }
    void close() override
    {
        m_source = nullptr;
        calls << "close";
    }

private:
    Source m_source;
    int m_position = 0;
    int m_ticks = 0;
};

class CopyFilesTest : public ::testing::Test {
protected:
    // The source holds three ordinary files, a hidden file and a folder; the target already holds
    // an older a.txt.
    void SetUp() override
    {
        write(source.filePath("a.txt"), "new a");
        write(source.filePath("b"), "b");
        write(source.filePath("c.dat"), "c");
        write(source.filePath(".hidden"), "h");
        QDir(source.path()).mkdir("folder");
        write(target.filePath("a.txt"), "old a");
    }

    static void write(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    QStringList targetFiles() const
    {
        // Hidden entries are listed, so a copied .hidden would show up here.
        return QDir(target.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir source;
    QTemporaryDir target;
    RecordingProgress progress;
};

}

TEST_F(CopyFilesTest, CopiesEveryOrdinaryFileOverwritingAndShowsItsShareCopied)
{
    // "*.*" copies a.txt, b and c.dat but not .hidden or the folder. Three files give ticks of 33,
    // 66 and 100.
    EXPECT_TRUE(CopyFiles(source.path() + "/*.*", target.path() + "/*.*", "Copying the program"));
    EXPECT_EQ(targetFiles(), (QStringList { "a.txt", "b", "c.dat" }));
    EXPECT_EQ(read(target.filePath("a.txt")), "new a");
    EXPECT_EQ(progress.calls,
        (QStringList { "source", "caption Copying the program", "cancel visible 0", "show", "tick 33",
            "tick 66", "tick 100", "close" }));
}

TEST_F(CopyFilesTest, WithoutCaptionShowsNothingAndIgnoresAnOldCancel)
{
    // A cancel is already reported, but without a caption the display is never used, so every
    // matching file is copied.
    progress.cancelAfterTicks = 0;
    EXPECT_TRUE(CopyFiles(source.path() + "/*.txt", target.path(), {}));
    EXPECT_EQ(targetFiles(), QStringList { "a.txt" });
    EXPECT_EQ(read(target.filePath("a.txt")), "new a");
    EXPECT_TRUE(progress.calls.isEmpty());
}

TEST_F(CopyFilesTest, StopsWhenTheWindowIsCancelled)
{
    // The cancel is seen after the first tick, so the copy stops. mid(4) skips the source,
    // caption, cancel visible and show calls.
    progress.cancelAfterTicks = 1;
    EXPECT_TRUE(CopyFiles(source.path() + "/*.*", target.path(), "Copying"));
    EXPECT_EQ(targetFiles(), QStringList { "a.txt" });
    EXPECT_EQ(progress.calls.mid(4), (QStringList { "tick 33", "close" }));
}

TEST_F(CopyFilesTest, FalseWhenNothingMatchesOrNothingCouldBeCopied)
{
    // Nothing matches, which returns false, yet the display is still closed.
    EXPECT_FALSE(CopyFiles(source.path() + "/*.gif", target.path(), "Copying"));
    EXPECT_EQ(progress.calls.last(), "close");
    EXPECT_FALSE(CopyFiles(source.path() + "/*.*", target.filePath("missing-folder"), {}));
}

TEST_F(CopyFilesTest, CopiesOneNamedFile)
{
    EXPECT_TRUE(CopyFiles(source.filePath("c.dat"), target.path(), {}));
    EXPECT_EQ(targetFiles(), (QStringList { "a.txt", "c.dat" }));
}

TEST_F(CopyFilesTest, CopyingAFolderOntoItselfLeavesItsFilesAlone)
{
    // Copying a folder onto itself returns false and leaves every file's bytes unchanged.
    EXPECT_FALSE(CopyFiles(source.path() + "/*.*", source.path(), {}));
    EXPECT_EQ(read(source.filePath("a.txt")), "new a");
    EXPECT_EQ(read(source.filePath("b")), "b");
}

TEST_F(CopyFilesTest, AFailedCopyOverAnOldFileKeepsTheOldBytes)
{
    // Writes past a small file-size limit fail, whoever runs the test.
    write(source.filePath("a.txt"), QByteArray(64 * 1024, 'n'));
    // A 64 KiB source against a 4096-byte file-size limit makes the write fail. SIGXFSZ is ignored
    // so the write returns an error instead of the signal ending the process; the limit and the
    // handler are restored before any check.
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool copied = CopyFiles(source.filePath("a.txt"), target.path(), {});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    // The copy fails, the old target bytes survive, and no other file is left in the target
    // folder.
    EXPECT_FALSE(copied);
    EXPECT_EQ(read(target.filePath("a.txt")), "old a");
    EXPECT_EQ(targetFiles(), QStringList { "a.txt" });
}
