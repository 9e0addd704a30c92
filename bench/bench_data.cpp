/*
 * Builds the contact and membership table files the benchmarks read, and holds the timing, memory
 * and output helpers they share. WriteBenchTables lets a ContactStore create the files, then fills
 * each file inside a single transaction and stores its row count in meta. PlaceBenchTables keeps
 * the finished files in a cache beside the executable, keyed by schema version and sizes, and
 * copies them into the working folder on later runs. RunInOwnProcess starts this executable again
 * with one argument, so that a run gets a heap of its own.
 */
#include "bench_data.h"

#include "contact_store.h"
#include "sqlite_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <cstdio>

namespace {
// Contact i takes names[i % 10], so names repeat every ten rows: contact 13 is "Maria 13".
const char *const names[] = {"Ann", "Joana", "Daniel", "Maria", "Pedro", "Luis", "Sofia", "Tiago", "Rita", "Hugo"};
}

void WriteBenchTables(int contacts, int memberships)
{
    {
        // The store opens and closes the files first, so the direct INSERTs below find the rows
        // and meta tables already in place.
        ContactStore empty;
        empty.OpenContactTables();
        empty.Close();
    }
    const QString folder = QDir(QDir::currentPath()).filePath(QString::fromLatin1(ContactStore::folderName));
    SqliteDatabase photos;
    photos.open(QDir(folder).filePath(ContactStore::contactFileName), false);
    // One transaction per file, so the rows are not committed one by one.
    photos.exec("BEGIN");
    SqliteStatement insert = photos.prepare("INSERT INTO rows VALUES(?,?,?,?,?,?,?)");
    for (int i = 1; i <= contacts; ++i) {
        insert.bind(1, i);
        insert.bind(2, QString("%1 %2").arg(QLatin1String(names[i % 10])).arg(i));
        insert.bind(3, QString::number(910000000 + i));
        insert.bind(4, QStringLiteral("351"));
        // The last group is i padded to 12 digits: contact 42 ends in "-000000000042".
        insert.bind(5, QStringLiteral("0F8FAD5B-D9CB-469F-A165-%1").arg(i, 12, 10, QLatin1Char('0')));
        insert.bind(6, QStringLiteral("2026-05-01T10:00:00.000"));
        insert.bind(7, QStringLiteral("Portugal"));
        insert.run();
    }
    // As the program leaves a table it closed.
    photos.exec(QStringLiteral("INSERT OR REPLACE INTO meta VALUES('rowCount', '%1')").arg(contacts));
    photos.exec("COMMIT");

    SqliteDatabase groups;
    groups.open(QDir(folder).filePath(ContactStore::membershipFileName), false);
    groups.exec("BEGIN");
    SqliteStatement member = groups.prepare("INSERT INTO rows VALUES(?,?,?)");
    for (int i = 1; i <= memberships; ++i) {
        // The first `contacts` memberships give contact i an empty group. The rest go to groups of
        // 10,000: with 100,000 contacts, row 100001 is Group0 with contact 1, and row 110001 is
        // Group1 with contact 10001.
        const bool extra = i > contacts;
        member.bind(1, i);
        member.bind(2, extra ? QStringLiteral("GROUP:\\Group%1").arg((i - contacts - 1) / 10000) : QString());
        member.bind(3, extra ? (i - contacts) : i);
        member.run();
    }
    groups.exec(QStringLiteral("INSERT OR REPLACE INTO meta VALUES('rowCount', '%1')").arg(memberships));
    groups.exec("COMMIT");
}

void PlaceBenchTables(int contacts, int memberships)
{
    // Tables this large take long to write: they are written once per build and table layout,
    // beside the benchmark, and copied in.
    const QDir cache(QCoreApplication::applicationDirPath() +
                     QStringLiteral("/bench-tables/v%1-%2-%3").arg(TableFile::schemaVersion).arg(contacts).arg(memberships));
    const QDir folder(QDir(QDir::currentPath()).filePath(QString::fromLatin1(ContactStore::folderName)));
    const QStringList files = {QString::fromLatin1(ContactStore::contactFileName),
                               QString::fromLatin1(ContactStore::membershipFileName)};
    if (!cache.exists()) {
        WriteBenchTables(contacts, memberships);
        // Copying into a ".partial" folder that is renamed at the end means an interrupted first
        // run never leaves a cache folder that looks complete.
        const QString partial = cache.path() + QStringLiteral(".partial");
        QDir(partial).removeRecursively();
        QDir().mkpath(partial);
        for (const QString &file : files)
            QFile::copy(folder.filePath(file), QDir(partial).filePath(file));
        QDir().rename(partial, cache.path());
        return;
    }
    QDir().mkpath(folder.path());
    for (const QString &file : files) {
        // QFile::copy does not overwrite an existing file, so the old one is removed first.
        QFile::remove(folder.filePath(file));
        QFile::copy(cache.filePath(file), folder.filePath(file));
    }
}

void RunInOwnProcess(const char *which)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(which)});
    // Waits with no time limit. A child that fails or exits with a non-zero code is only reported,
    // and the parent carries on.
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        std::fprintf(stderr, "%s did not finish\n", which);
}

double SecondsOf(const std::function<void()> &f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return double(timer.nsecsElapsed()) / 1e9;
}

double ResidentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    // The second field of statm is resident pages, counted here as 4096 bytes each: 25600 pages
    // give 100 MB. It returns 0 when the file cannot be read.
    return parts.size() > 1 ? parts[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

void Report(const char *name, double value, const char *unit)
{
    std::printf("%s %.3f %s\n", name, value, unit);
    // Flushed so that each line reaches the output before any child process writes to the same
    // forwarded channel.
    std::fflush(stdout);
}
