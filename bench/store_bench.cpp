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
        for (int c = 0; c < select.columnCount(); ++c) {
            QString text = select.text(c);
            benchmark::DoNotOptimize(text);
        }
    }
}
} // namespace

void RunStoreBench()
{
    WriteBenchTables(100000, 150000);
    const QDir folder(QDir::current().filePath(QString::fromLatin1(ContactStore::folderName)));

    const double before = ResidentMegabytes();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long faultsBefore = usage.ru_minflt;
    ContactStore store;
    double parts[4];
    parts[0] = SecondsOf([&] { store.OpenContactTables(); });
    parts[1] = SecondsOf([&] { store.BuildMembershipCache(); });
    parts[2] = SecondsOf([&] { store.BuildContactCache(); });
    parts[3] = SecondsOf([&] { store.RefreshList(); });
    const double open = parts[0] + parts[1] + parts[2] + parts[3];
    getrusage(RUSAGE_SELF, &usage);
    const long faults = usage.ru_minflt - faultsBefore;
    if (qEnvironmentVariableIsSet("BENCH_DETAIL")) {
        std::fprintf(stderr, "page faults while opening: %ld\n", faults);
        std::fprintf(stderr, "open %.3f membership %.3f contact %.3f refresh %.3f\n", parts[0], parts[1], parts[2], parts[3]);
    }
    const double rss = ResidentMegabytes() - before;
    const double select = SecondsOf([&] {
        SelectAll(folder.filePath(ContactStore::contactFileName));
        SelectAll(folder.filePath(ContactStore::membershipFileName));
    });
    Report("store.open_100k_s", open, "s");
    Report("store.sqlite_select_100k_s", select, "s");
    Report("store.open_ratio", open / select, "x");

    constexpr int saves = 20;
    const double save = SecondsOf([&] {
        for (int i = 0; i < saves; ++i) {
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
    Report("store.rss_100k_mb", rss, "MB");
}
