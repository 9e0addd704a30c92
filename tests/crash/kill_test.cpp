#include "contact_store.h"
#include "demo_service_process.h"
#include "sqlite_database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

// The program killed (SIGKILL) at random points of a bulk write, then its folder read as a
// killed program left it, and written again.
namespace {
constexpr int trials = 30;

// The two table files as their rows say, read without the program's start-up repairs.
struct Tables {
    QHash<qint64, QString> contacts; // record number -> name
    QHash<qint64, int> rowsOfContact; // record number -> membership rows naming it
    QList<qint64> orphanRows; // membership rows whose contact is missing
};

Tables readTables(const QString &folder)
{
    const QDir tables(QDir(folder).filePath(QString::fromLatin1(ContactStore::folderName)));
    Tables read;
    SqliteDatabase contactFile;
    if (contactFile.open(tables.filePath(QString::fromLatin1(ContactStore::contactFileName)), false)) {
        SqliteStatement rows = contactFile.prepare(QStringLiteral("SELECT Ordem, Name FROM rows"));
        while (rows.step())
            read.contacts.insert(rows.integer(0), rows.text(1));
    }
    SqliteDatabase membershipFile;
    if (membershipFile.open(tables.filePath(QString::fromLatin1(ContactStore::membershipFileName)), false)) {
        SqliteStatement rows = membershipFile.prepare(QStringLiteral("SELECT \"Order\", OrderPhotos FROM rows"));
        while (rows.step()) {
            if (read.contacts.contains(rows.integer(1)))
                ++read.rowsOfContact[rows.integer(1)];
            else
                read.orphanRows << rows.integer(0);
        }
    }
    return read;
}

struct RunResult {
    bool killed = false;
    int exitCode = -1;
    qint64 committed = 0; // every contact numbered up to this was committed before the end
    qint64 deletes = 0;
    qint64 milliseconds = 0;
    QString report;
};

// The runner's arguments: the mode, the folder, the rest.
QStringList inFolder(const QStringList &arguments, const QString &folder)
{
    return QStringList { arguments.first(), folder } + arguments.mid(1);
}

// Runs the kill runner; killAfterMs kills it from outside after that long.
RunResult runRunner(const QStringList &arguments, std::optional<int> killAfterMs = std::nullopt)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(KILL_RUNNER), arguments);
    RunResult run;
    if (!process.waitForStarted(10000))
        return run;
    if (killAfterMs && !process.waitForFinished(*killAfterMs))
        process.kill();
    process.waitForFinished(300000);
    run.milliseconds = clock.elapsed();
    run.killed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = run.killed ? -1 : process.exitCode();
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("committed "))
            run.committed = std::max(run.committed, line.mid(10).toLongLong());
        else if (line.startsWith("deletes "))
            run.deletes = line.mid(8).toLongLong();
        else if (line.startsWith("report "))
            run.report = QString::fromUtf8(line.mid(7));
    }
    return run;
}

// No membership row without its contact, every contact in exactly one row (none listed twice,
// none without the row it was saved with), every committed contact present. The faults found,
// empty when none.
QStringList faultsOf(const Tables &tables, qint64 committed)
{
    QStringList faults;
    if (!tables.orphanRows.isEmpty())
        faults << QStringLiteral("%1 membership rows without their contact").arg(tables.orphanRows.size());
    int twice = 0;
    int without = 0;
    for (auto it = tables.contacts.constBegin(); it != tables.contacts.constEnd(); ++it) {
        const int rows = tables.rowsOfContact.value(it.key());
        twice += rows > 1;
        without += rows == 0;
    }
    if (twice > 0)
        faults << QStringLiteral("%1 contacts in more than one row").arg(twice);
    if (without > 0)
        faults << QStringLiteral("%1 contacts without their row").arg(without);
    int missing = 0;
    for (qint64 number = 1; number <= committed; ++number)
        missing += !tables.contacts.contains(number);
    if (missing > 0)
        faults << QStringLiteral("%1 committed contacts missing").arg(missing);
    return faults;
}

// Where a trial kills: after a random file delete of SQLite (a commit boundary) or after a
// random time, alternately, within what a whole run takes.
struct KillPoints {
    qint64 deletes = 0;
    qint64 milliseconds = 0;
    QRandomGenerator random { quint32(QRandomGenerator::global()->generate()) };

    QStringList argumentsFor(int trial, QStringList arguments, std::optional<int> &killAfterMs)
    {
        if (trial % 2 == 0)
            return QStringList { QStringLiteral("--kill-after-delete"),
                       QString::number(1 + random.bounded(deletes)) }
            + arguments;
        killAfterMs = int(random.bounded(milliseconds));
        return arguments;
    }
};

// Runs the trials: each kills a run of killed in a fresh folder, checks the folder, runs after
// in it to the end and checks again.
void runTrials(const QStringList &killed, const QStringList &after, KillPoints &points,
    const std::function<QStringList(const Tables &)> &afterFaults = {})
{
    int faulty = 0;
    for (int trial = 0; trial < trials; ++trial) {
        QTemporaryDir folder;
        std::optional<int> killAfterMs;
        const QStringList arguments = points.argumentsFor(trial, inFolder(killed, folder.path()), killAfterMs);
        const RunResult run = runRunner(arguments, killAfterMs);
        const QString where = killAfterMs ? QStringLiteral("after %1 ms").arg(*killAfterMs) : arguments.at(1) + QStringLiteral(" deletes");
        QStringList faults = faultsOf(readTables(folder.path()), run.committed);
        const RunResult further = runRunner(inFolder(after, folder.path()));
        if (further.exitCode != 0)
            faults << QStringLiteral("the further run failed: %1").arg(further.report);
        const Tables then = readTables(folder.path());
        for (const QString &fault : faultsOf(then, further.committed) + (afterFaults ? afterFaults(then) : QStringList()))
            faults << QStringLiteral("then ") + fault;
        if (!faults.isEmpty()) {
            ++faulty;
            ADD_FAILURE() << "trial " << trial << " killed " << where.toStdString() << " (committed "
                          << run.committed << "): " << faults.join(QStringLiteral("; ")).toStdString();
        }
    }
    std::printf("%d of %d killed runs left faults\n", faulty, trials);
}
} // namespace

TEST(KillTest, ImportKilledAnywhereKeepsContactsWithTheirRows)
{
    const QStringList import { QStringLiteral("import"), QStringLiteral("3"), QStringLiteral("20000"),
        QStringLiteral("Row") };
    QTemporaryDir whole;
    const RunResult calibration = runRunner(inFolder(import, whole.path()));
    ASSERT_EQ(calibration.exitCode, 0);
    ASSERT_EQ(readTables(whole.path()).contacts.size(), 20003);
    KillPoints points;
    points.deletes = calibration.deletes;
    points.milliseconds = calibration.milliseconds;
    runTrials(import, { QStringLiteral("import"), QStringLiteral("0"), QStringLiteral("300"), QStringLiteral("After") },
        points);
}

TEST(KillTest, SyncReceiveKilledAnywhereKeepsContactsWithTheirRows)
{
    DemoServiceProcess demo({ "ana:secret" });
    ASSERT_TRUE(demo.running()) << demo.error().toStdString();
    const QStringList sync { QStringLiteral("sync"), demo.baseUrl(), demo.certificatePath(), QStringLiteral("0") };
    // A first device puts the cards on the server; each trial's device receives them all.
    QTemporaryDir first;
    ASSERT_EQ(runRunner({ QStringLiteral("sync"), first.path(), demo.baseUrl(), demo.certificatePath(), QStringLiteral("1000") })
                  .exitCode,
        0);
    QTemporaryDir whole;
    const RunResult calibration = runRunner(inFolder(sync, whole.path()));
    ASSERT_EQ(calibration.exitCode, 0) << calibration.report.toStdString();
    ASSERT_EQ(readTables(whole.path()).contacts.size(), 1000);
    KillPoints points;
    points.deletes = calibration.deletes;
    points.milliseconds = calibration.milliseconds;
    runTrials(sync, sync, points, [](const Tables &tables) {
        QStringList faults;
        QSet<QString> names;
        for (const QString &name : tables.contacts)
            names.insert(name);
        if (tables.contacts.size() != 1000 || names.size() != 1000)
            faults << QStringLiteral("%1 contacts of %2 names instead of the 1000 cards").arg(tables.contacts.size()).arg(names.size());
        return faults;
    });
}
