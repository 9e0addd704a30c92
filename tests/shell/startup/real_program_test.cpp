// Drives the real program: copies the executable into private temporary folders, starts it
// offscreen and watches what it does from the outside.
#include "password_protector.h"
#include "read_only_folder.h"
#include "single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <utility>
#include <vector>

namespace {

// A copy of the program in a folder of its own.
class ProgramCopy {
public:
    // Copies the built program into a fresh temporary folder and gives it an initialDatabase
    // folder holding a four-byte seed.txt. m_ok is true only when both steps succeed.
    ProgramCopy()
    {
        const QString original = QStringLiteral(SENDALIX_BINARY);
        m_program = m_dir.filePath(QStringLiteral("SendalixContactManager"));
        m_ok = QFile::copy(original, m_program);
        QDir(m_dir.path()).mkdir(QStringLiteral("initialDatabase"));
        QFile seed(m_dir.filePath(QStringLiteral("initialDatabase/seed.txt")));
        // Short-circuits: if the copy failed, the seed file is not opened.
        m_ok = m_ok && seed.open(QIODevice::WriteOnly) && seed.write("seed") == 4;
    }

    bool ok() const { return m_ok; }
    QString program() const { return m_program; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString folder() const { return m_dir.path(); }

private:
    // The folder, and everything the program wrote into it, is removed when the copy is destroyed.
    QTemporaryDir m_dir;
    QString m_program;
    bool m_ok = false;
};

class RealProgramTest : public ::testing::Test {
protected:
    // Writes two offscreen screen configurations into the private home, 1280×1024 and 800×600.
    // start() picks one by its file name.
    void SetUp() override
    {
        // By default a screen large enough for the windows, so no warning box waits for a click.
        for (const auto &[name, size] :
            { std::pair { "large.json", QSize(1280, 1024) }, std::pair { "small.json", QSize(800, 600) } }) {
            QFile screen(m_home.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(screen.open(QIODevice::WriteOnly));
            screen.write(QStringLiteral(
                R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": %1, "height": %2}]})")
                             .arg(size.width())
                             .arg(size.height())
                             .toUtf8());
        }
    }

    void TearDown() override
    {
        // Kills each process still running, and waits up to five seconds for it, before the
        // temporary folders are removed.
        for (const std::unique_ptr<QProcess> &process : m_processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    // Copies live as long as the test, so no program still runs in a folder being removed.
    const ProgramCopy &newCopy()
    {
        // unique_ptr keeps each copy at a fixed address, so references handed out earlier stay
        // valid as the vector grows.
        m_copies.push_back(std::make_unique<ProgramCopy>());
        return *m_copies.back();
    }

    QProcess &start(const ProgramCopy &copy, bool autostart = true, const char *screen = "large.json",
        const QList<std::pair<QString, QString>> &extraEnvironment = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform reads its screen geometry from the chosen configuration file.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
            QStringLiteral("offscreen:configfile=") + m_home.filePath(QString::fromLatin1(screen)));
        // Settings the program keeps under the configuration home go into the test's own folder.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        // Without SENDALIX_AUTOSTART the termination test expects the program to wait at its
        // splash.
        if (autostart)
            env.insert(QStringLiteral("SENDALIX_AUTOSTART"), QStringLiteral("1"));
        else
            env.remove(QStringLiteral("SENDALIX_AUTOSTART"));
        for (const auto &[name, value] : extraEnvironment)
            env.insert(name, value);
        process->setProcessEnvironment(env);
        process->start(copy.program(), {});
        // Kept so TearDown can kill the process, and so the returned reference stays valid.
        m_processes.push_back(std::move(process));
        return *m_processes.back();
    }

    // The instance of this copy answers on its socket.
    static bool listening(const ProgramCopy &copy)
    {
        QLocalSocket socket;
        // The server name is derived from the program's path, so each copy has its own socket.
        socket.connectToServer(SingleInstance::serverNameFor(copy.program()));
        return socket.waitForConnected(200);
    }

    // Past the splash: the main window runs its message loop.
    static bool running(const ProgramCopy &copy, QProcess &process)
    {
        // Polls for up to 20 seconds until the process runs, its socket answers, photos.txt exists
        // and the startingUp folder is gone.
        return QTest::qWaitFor(
            [&] {
                // The table files are made after startingUp, which goes once the window shows.
                return process.state() == QProcess::Running && listening(copy)
                    && QFile::exists(copy.filePath(QStringLiteral("smsSendalixDatabase/photos.txt")))
                    && !QDir(copy.filePath(QStringLiteral("startingUp"))).exists();
            },
            20000);
    }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        // "(missing)" lets a test tell an absent file from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // A failed ASSERT here returns only from this helper; the failure is still recorded for
        // the test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Sends the signal straight to the process's id, so the test can choose SIGTERM, SIGINT or
    // SIGKILL.
    static void signal(QProcess &process, int signalNumber)
    {
        ::kill(static_cast<pid_t>(process.processId()), signalNumber);
    }

    QTemporaryDir m_home;
    // Declared after m_copies, so the processes are destroyed before the folders they run in.
    std::vector<std::unique_ptr<ProgramCopy>> m_copies;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

}

TEST_F(RealProgramTest, SecondStartOfTheSameFileLeavesOnlyTheFirst)
{
    const ProgramCopy &copy = newCopy();
    ASSERT_TRUE(copy.ok());
    QProcess &first = start(copy);
    ASSERT_TRUE(running(copy, first));

    QElapsedTimer clock;
    clock.start();
    QProcess &second = start(copy);
    // The second start of the same copy must end by itself, within five seconds and with code 0,
    // while the first keeps running.
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(RealProgramTest, KilledInstanceDoesNotBlockTheNextStart)
{
    const ProgramCopy &copy = newCopy();
    ASSERT_TRUE(copy.ok());
    QProcess &first = start(copy);
    ASSERT_TRUE(running(copy, first));
    // SIGKILL gives the program no chance to clean up its lock or socket.
    signal(first, SIGKILL);
    ASSERT_TRUE(first.waitForFinished(5000));

    QProcess &next = start(copy);
    ASSERT_TRUE(running(copy, next));
    // Still running after a second, so the leftovers of the killed instance did not make it exit
    // as a second instance.
    EXPECT_FALSE(next.waitForFinished(1000));
}

TEST_F(RealProgramTest, CopyInAnotherFolderRunsBeside)
{
    const ProgramCopy &one = newCopy();
    const ProgramCopy &other = newCopy();
    ASSERT_TRUE(one.ok() && other.ok());
    // Different folders give different server names, so both copies run together.
    QProcess &first = start(one);
    ASSERT_TRUE(running(one, first));
    QProcess &second = start(other);
    ASSERT_TRUE(running(other, second));
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(RealProgramTest, TerminationSignalEndsItAsExitDoes)
{
    // Once running, and while the splash still waits for its button.
    for (const bool autostart : { true, false }) {
        SCOPED_TRACE(autostart ? "running" : "at the splash");
        const ProgramCopy &copy = newCopy();
        ASSERT_TRUE(copy.ok());
        QProcess &process = start(copy, autostart);
        if (autostart)
            ASSERT_TRUE(running(copy, process));
        else
            ASSERT_TRUE(QTest::qWaitFor([&] { return listening(copy); }, 20000));
        // SIGTERM once running and SIGINT at the splash; both must end with a normal exit and code
        // 0.
        signal(process, autostart ? SIGTERM : SIGINT);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);

        // A first run ended at its splash has not chosen a language: it asks again next time.
        const QByteArray bytes = readFile(copy.filePath(QStringLiteral("SendalixSMS.ini")));
        if (autostart) {
            // Twelve lines, each ending in CRLF, with no bare LF, and starting with "English" and
            // "0".
            EXPECT_EQ(bytes.count("\r\n"), 12);
            EXPECT_EQ(bytes.count('\n'), 12);
            EXPECT_TRUE(bytes.startsWith("English\r\n0\r\n"));
        } else {
            EXPECT_EQ(bytes, "(missing)");
        }
        EXPECT_FALSE(QDir(copy.filePath(QStringLiteral("startingUp"))).exists());
        EXPECT_TRUE(QDir(copy.filePath(QStringLiteral("smsSendalixDatabase"))).exists());
        // By the time of the signal, the seed from initialDatabase has been copied into
        // ContactsSendalixDatabase.
        EXPECT_TRUE(QFile::exists(copy.filePath(QStringLiteral("ContactsSendalixDatabase/seed.txt"))));
    }
}

TEST_F(RealProgramTest, TerminationClosesAnOpenMessageBoxAndReportsUnwritableSettings)
{
    const ProgramCopy &copy = newCopy();
    ASSERT_TRUE(copy.ok());
    // A folder where the settings file belongs cannot be replaced by a file.
    ASSERT_TRUE(QDir().mkpath(copy.filePath(QStringLiteral("SendalixSMS.ini/x"))));
    // The small screen makes the program wait at its warning box.
    QProcess &process = start(copy, true, "small.json");
    ASSERT_TRUE(QTest::qWaitFor([&] { return listening(copy); }, 20000));
    // Gives the start-up time to reach the warning box. The startingUp folder still being there
    // shows it has not got past it.
    QTest::qWait(1500);
    EXPECT_EQ(process.state(), QProcess::Running);
    EXPECT_TRUE(QDir(copy.filePath(QStringLiteral("startingUp"))).exists());

    signal(process, SIGTERM);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    // The error output names the settings file that could not be written.
    EXPECT_TRUE(process.readAllStandardError().contains("SendalixSMS.ini"));
    EXPECT_FALSE(QDir(copy.filePath(QStringLiteral("startingUp"))).exists());
}

TEST_F(RealProgramTest, SettingsComeBackThroughTheWindowsWithTheLanguageAndPasswordRules)
{
    // Only the exact spelling "Portuguese" is kept; "portuguese" is written back as "English".
    const std::vector<std::pair<QByteArray, QByteArray>> cases = {
        { "Portuguese", "Portuguese" },
        { "portuguese", "English" },
    };
    for (const auto &[language, written] : cases) {
        SCOPED_TRACE(language.constData());
        const ProgramCopy &copy = newCopy();
        ASSERT_TRUE(copy.ok());
        QFile settings(copy.filePath(QStringLiteral("SendalixSMS.ini")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        // Twelve lines, the ninth of them a password stored as typed.
        settings.write(language
            + "\r\n2\r\n14540253\r\n912\r\n351\r\nmaria\r\nhost\r\nsu\r\nclear-pw\r\ndb\r\n7\r\n3\r\n");
        settings.close();

        QProcess &process = start(copy);
        ASSERT_TRUE(running(copy, process));
        signal(process, SIGTERM);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0);

        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = settings.readAll().split('\n');
        // Twelve CRLF-ended lines split on '\n' give thirteen parts, the last one empty.
        ASSERT_EQ(lines.size(), 13);
        EXPECT_EQ(lines[0], written + "\r");
        // The window always opens on its first page, and that is what is written back.
        EXPECT_EQ(lines[1], "0\r");
        EXPECT_EQ(lines.mid(3, 5), (QList<QByteArray> { "912\r", "351\r", "maria\r", "host\r", "su\r" }));
        // The typed password is written back protected, starting with PasswordProtector's marker.
        EXPECT_TRUE(lines[8].startsWith(PasswordProtector::marker));
        EXPECT_EQ(lines.mid(9), (QList<QByteArray> { "db\r", "7\r", "3\r", "" }));
    }
}

TEST_F(RealProgramTest, ALockNobodyAnswersForIsTakenOver)
{
    // Three lock files that no running instance answers for, whatever they contain.
    const std::vector<std::pair<const char *, QByteArray>> locks = {
        { "empty", "" },
        { "another host", "4242\nSendalixContactManager\nsome-other-host\n" },
        { "unreadable", "\xff\xfe garbage" },
    };
    for (const auto &[name, content] : locks) {
        SCOPED_TRACE(name);
        const ProgramCopy &copy = newCopy();
        ASSERT_TRUE(copy.ok());
        writeFile(SingleInstance::lockFilePathFor(copy.program()), content);
        QProcess &process = start(copy);
        ASSERT_TRUE(running(copy, process));
        signal(process, SIGTERM);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0);
    }
}

TEST_F(RealProgramTest, ALockHeldByAStartThatDoesNotAnswerIsNamedAndTheBoxEndsOnTermination)
{
    const ProgramCopy &copy = newCopy();
    ASSERT_TRUE(copy.ok());
    const QString lockPath = SingleInstance::lockFilePathFor(copy.program());
    QLockFile held(lockPath);
    // The test process itself holds a live lock, but no socket answers for it.
    ASSERT_TRUE(held.tryLock(0));

    QProcess &process = start(copy);
    QByteArray errors;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // readAllStandardError empties the buffer on each call, so the output is gathered
            // across polls.
            errors += process.readAllStandardError();
            return errors.contains(lockPath.toUtf8());
        },
        20000));
    EXPECT_TRUE(errors.contains("does not answer"));
    // The box waits for the user, until the system ends the program.
    EXPECT_FALSE(process.waitForFinished(1000));
    signal(process, SIGTERM);
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // Ending at this box gives code 1, where the other terminations give 0.
    EXPECT_EQ(process.exitCode(), 1);
}

TEST_F(RealProgramTest, OneTerminationEndsAStartUpThatHasMoreBoxesToShow)
{
    // Only five lines, so the later values are still unread when the first box shows.
    const QByteArray oldSettings = "Portuguese\r\n0\r\n0\r\n912\r\n351\r\n";
    enum class Setup { BothTablesDamaged, ReadOnlyProgramFolder, TranslationEditor };
    const std::vector<std::pair<const char *, Setup>> cases = {
        { "both tables damaged", Setup::BothTablesDamaged },
        { "read-only program folder", Setup::ReadOnlyProgramFolder },
        { "translation editor in developer mode", Setup::TranslationEditor },
    };
    for (const auto &[name, setup] : cases) {
        SCOPED_TRACE(name);
        const ProgramCopy &copy = newCopy();
        ASSERT_TRUE(copy.ok());
        const QString settingsPath = copy.filePath(QStringLiteral("SendalixSMS.ini"));
        writeFile(settingsPath, oldSettings);
        QList<std::pair<QString, QString>> environment;
        std::unique_ptr<ReadOnlyFolder> readOnly;
        switch (setup) {
        case Setup::BothTablesDamaged:
            ASSERT_TRUE(QDir(copy.folder()).mkdir(QStringLiteral("smsSendalixDatabase")));
            // 4096 'x' bytes fill both table files.
            for (const char *table : { "photos.txt", "namesGroups.txt" })
                writeFile(
                    copy.filePath(QStringLiteral("smsSendalixDatabase/") + table), QByteArray(4096, 'x'));
            break;
        case Setup::ReadOnlyProgramFolder:
            // The folder stays read-only while readOnly lives. Then startingUp cannot be created,
            // which is why its check below is relaxed for this case.
            readOnly = std::make_unique<ReadOnlyFolder>(copy.folder());
            ASSERT_TRUE(readOnly->ok());
            break;
        case Setup::TranslationEditor:
            // No dictionary beside the copy: every text asks for its translation.
            environment.append({ QStringLiteral("SENDALIX_DEVELOPER_MODE"), QStringLiteral("1") });
            break;
        }
        QProcess &process = start(copy, true, "large.json", environment);
        ASSERT_TRUE(QTest::qWaitFor([&] { return listening(copy); }, 20000));
        QTest::qWait(2000);
        // On failure the program's error output is printed with the message.
        ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
        // Still at the first box: the start-up has not finished.
        EXPECT_TRUE(QDir(copy.filePath(QStringLiteral("startingUp"))).exists()
            || setup == Setup::ReadOnlyProgramFolder);

        QElapsedTimer clock;
        clock.start();
        signal(process, SIGTERM);
        ASSERT_TRUE(process.waitForFinished(5000));
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        // The values not read yet are not overwritten with defaults.
        EXPECT_EQ(readFile(settingsPath), oldSettings);
        EXPECT_FALSE(QDir(copy.filePath(QStringLiteral("startingUp"))).exists());
    }
}

TEST_F(RealProgramTest, AScaledScreenIsJudgedByItsDevicePixels)
{
    // 1280 x 1024 device pixels shown at twice the size: 640 x 512 logical pixels, no warning.
    const ProgramCopy &copy = newCopy();
    ASSERT_TRUE(copy.ok());
    QProcess &process
        = start(copy, true, "large.json", { { QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2") } });
    EXPECT_TRUE(running(copy, process));
}

TEST_F(RealProgramTest, AHugeSettingsFileStartsLikeANormalOne)
{
    // The program's peak memory once it runs, and how long it took to get there.
    const auto startUntilRunning = [this](const ProgramCopy &copy, qint64 *elapsedMs, qint64 *peakKiB) {
        QElapsedTimer clock;
        clock.start();
        QProcess &process = start(copy);
        ASSERT_TRUE(running(copy, process));
        *elapsedMs = clock.elapsed();
        // VmHWM in the process's /proc status file is its peak resident memory, in kB.
        const QByteArray status = readFile(QStringLiteral("/proc/%1/status").arg(process.processId()));
        const qsizetype at = status.indexOf("VmHWM:");
        ASSERT_GE(at, 0);
        *peakKiB = status.mid(at + 6, status.indexOf('\n', at) - at - 6)
                       .trimmed()
                       .split(' ')
                       .value(0)
                       .toLongLong();
        signal(process, SIGTERM);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0);
    };
    const ProgramCopy &normal = newCopy();
    const ProgramCopy &huge = newCopy();
    ASSERT_TRUE(normal.ok() && huge.ok());
    // Four lines, the last with its CRLF.
    const QByteArray start = "English\r\n0\r\n14540253\r\n912\r\n";
    writeFile(normal.filePath(QStringLiteral("SendalixSMS.ini")), start);
    const QString hugePath = huge.filePath(QStringLiteral("SendalixSMS.ini"));
    writeFile(hugePath, start);
    {
        // 300 MB: the fifth line runs to the end of the file.
        QFile file(hugePath);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Resizing pads the file with zero bytes up to 300 MiB, and no line break follows the
        // fourth line.
        ASSERT_TRUE(file.resize(300LL * 1024 * 1024));
    }

    qint64 normalMs = 0, normalKiB = 0, hugeMs = 0, hugeKiB = 0;
    startUntilRunning(normal, &normalMs, &normalKiB);
    startUntilRunning(huge, &hugeMs, &hugeKiB);
    // Relative to a normal start on the same machine, which other work may slow down.
    EXPECT_LT(hugeMs, normalMs + 2000);
    EXPECT_LT(hugeKiB, normalKiB + 100 * 1024);
    // What it needed was read, and the file written back holds twelve lines of sane length.
    const QByteArray written = readFile(hugePath);
    // Under 1 MiB is written back, starting with the same four lines and holding twelve CRLFs.
    EXPECT_LT(written.size(), 1024 * 1024);
    EXPECT_TRUE(written.startsWith(start));
    EXPECT_EQ(written.count("\r\n"), 12);
}
