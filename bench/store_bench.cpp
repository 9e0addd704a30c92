/*
 * Times opening 100,000-contact tables the way start-up does, measured against sqlite reading
 * every row of both files as text. It then times single edits and appends and reports the resident
 * memory the opening added. The million-row figures run in a child process, so the memory already
 * used by the 100,000-row run is not counted in them.
 */
#include "bench_data.h"
#include "contact_store.h"
#include "sqlite_database.h"

#include <QDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sys/resource.h>

namespace {
void SelectAll(const QString &path)
{
    SqliteDatabase db;
    db.open(path, false);
    SqliteStatement select = db.prepare(QStringLiteral("SELECT * FROM rows"));
    while (select.step()) {
        // Every column is converted to a QString and passed to DoNotOptimize, so the conversion
        // cannot be dropped from the baseline.
        for (int c = 0; c < select.columnCount(); ++c) {
            QString text = select.text(c);
            benchmark::DoNotOptimize(text);
        }
    }
}

QDir TableFolder()
{
    return QDir(QDir::current().filePath(QString::fromLatin1(ContactStore::folderName)));
}

// sqlite3 reading every row of both tables as text.
double SelectSeconds()
{
    return SecondsOf([] {
        SelectAll(TableFolder().filePath(ContactStore::contactFileName));
        SelectAll(TableFolder().filePath(ContactStore::membershipFileName));
    });
}

struct Opening
{
    double seconds = 0;
    double residentMb = 0;
};

// Opens the tables as start-up does, up to the first list.
Opening OpenAsStartUp(ContactStore &store)
{
    const double before = ResidentMegabytes();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Minor page faults are counted across the four steps but printed only when BENCH_DETAIL is
    // set, and to stderr, so the stdout report lines keep their format.
    const long faultsBefore = usage.ru_minflt;
    double parts[4];
    parts[0] = SecondsOf([&] { store.OpenContactTables(); });
    parts[1] = SecondsOf([&] { store.BuildMembershipCache(); });
    parts[2] = SecondsOf([&] { store.BuildContactCache(); });
    parts[3] = SecondsOf([&] { store.RefreshList(); });
    getrusage(RUSAGE_SELF, &usage);
    if (qEnvironmentVariableIsSet("BENCH_DETAIL")) {
        std::fprintf(stderr, "page faults while opening: %ld\n", usage.ru_minflt - faultsBefore);
        std::fprintf(stderr, "open %.3f membership %.3f contact %.3f refresh %.3f\n", parts[0], parts[1], parts[2], parts[3]);
    }
    // The time is the sum of the four steps. The memory is the growth in resident size over them.
    return {parts[0] + parts[1] + parts[2] + parts[3], ResidentMegabytes() - before};
}
} // namespace

void RunStoreBench()
{
    PlaceBenchTables(100000, 150000);
    ContactStore store;
    const Opening open = OpenAsStartUp(store);
    const double select = SelectSeconds();
    Report("store.open_100k_s", open.seconds, "s");
    Report("store.sqlite_select_100k_s", select, "s");
    // For example, an open of 0.6 s against a select of 0.2 s reports 3x.
    Report("store.open_ratio", open.seconds / select, "x");

    constexpr int saves = 20;
    const double save = SecondsOf([&] {
        for (int i = 0; i < saves; ++i) {
            // Edits contacts 5000 to 5019 once each; the figure is the total milliseconds divided
            // by 20.
            const qint64 contact = 5000 + i;
            store.ChangeContact(contact, {QStringLiteral("Edited %1").arg(i), "912345678", "351", "Portugal"});
        }
    });
    Report("store.save_one_ms", save * 1000 / saves, "ms");
    // A new contact writes both table files.
    const double append = SecondsOf([&] {
        for (int i = 0; i < saves; ++i)
            store.AppendContact({QStringLiteral("Added %1").arg(i), "912345678", "351", "Portugal"},
                                QStringLiteral("GROUP:\\Bench"));
    });
    Report("store.append_one_ms", append * 1000 / saves, "ms");
    Report("store.rss_100k_mb", open.residentMb, "MB");
    // "store-1m" makes main run RunStoreMillionBench in a new process.
    RunInOwnProcess("store-1m");
}

// 1,000,000 contacts and 1,500,000 memberships, from a fresh heap.
void RunStoreMillionBench()
{
    PlaceBenchTables(1000000, 1500000);
    ContactStore store;
    const Opening open = OpenAsStartUp(store);
    const double select = SelectSeconds();
    Report("store.open_1m_s", open.seconds, "s");
    Report("store.sqlite_select_1m_s", select, "s");
    Report("store.rss_1m_mb", open.residentMb, "MB");
}
