/*
 * Measures sync against a RealSyncServer started locally. The main run adds 1,000 contacts, times
 * a slow sync in wall and CPU seconds, changes 10 contacts, and times a second session. A separate
 * run measures the client CPU taken to receive 5,000 cards from the server into an empty store.
 * Success is read from the engine's report hook, and a failure is written to stderr while the
 * figures are still printed.
 */
#include "app_folder.h"
#include "bench_data.h"
#include "change_store.h"
#include "contact_store.h"
#include "real_sync_server.h"
#include "sync_engine.h"
#include "sync_session.h"

#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <sys/resource.h>

namespace {

// The account every run syncs, on the server at url.
SyncSession BenchAccount(const QString &url)
{
    // Both runs use the same account fields; only the host differs.
    SyncSession session;
    session.hostAddress = url;
    session.userName = QStringLiteral("ana");
    session.password = QStringLiteral("secret");
    session.databaseName = QStringLiteral("contacts");
    return session;
}

double CpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // User plus system time, in seconds.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// 5,000 server cards into an empty client, in a folder of its own: the client's CPU time.
double ReceiveCpuSeconds()
{
    QTemporaryDir folder;
    const QString before = AppFolder::path();
    // The app folder points at a fresh temporary folder for this run, and the previous path is
    // restored before returning.
    AppFolder::setPath(folder.path());
    RealSyncServer server;
    // Returned as -1 when the server does not start.
    double cpu = -1;
    if (const QString failure = server.start(); !failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
    } else {
        for (int i = 0; i < 5000; ++i) {
            // Card i has family name "Family<i>" and number 930000000 + i, so card 7 is 930000007.
            const QByteArray name = "Family" + QByteArray::number(i) + ";Given;Middle";
            server.writeCard(QStringLiteral("c%1.vcf").arg(i),
                "BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + name + "\r\nFN:Given Middle Family" + QByteArray::number(i)
                    + "\r\nTEL;CELL:" + QByteArray::number(930000000 + i) + "\r\nEND:VCARD\r\n");
        }
        ContactStore contacts;
        contacts.OpenContactTables();
        contacts.BuildMembershipCache();
        contacts.BuildContactCache();
        contacts.RefreshList();
        SyncSession session = BenchAccount(server.url());
        ChangeStore store;
        SyncEngine engine(session, store, contacts);
        // The client's time is measured: a server slowed by a loaded machine must not end the run.
        engine.messages().transport().setTransferDeadlineMs(300000);
        engine.messages().transport().setReadTimeoutMs(300000);
        QString last;
        engine.hooks().report = [&](const SyncReportLine &line) { last = line.text(); };
        const double cpuBefore = CpuSeconds();
        engine.RunSyncSession(false);
        cpu = CpuSeconds() - cpuBefore;
        // The run counts only if the last report line is the success text and exactly 5,000
        // contacts arrived.
        if (last != u"Synchronization was successful." || contacts.contactCache().size() != 5000)
            std::fprintf(stderr, "the receive of 5,000 cards did not succeed: %s (%lld contacts)\n",
                qPrintable(last), static_cast<long long>(contacts.contactCache().size()));
        // Closed before the folder path is restored and the temporary folder is removed.
        contacts.Close();
    }
    AppFolder::setPath(before);
    return cpu;
}

}

// A slow sync of 1,000 contacts (ASCII and non-ASCII names) with the real server, then a
// two-way sync carrying 10 changed contacts.
void RunSyncMLBench()
{
    RealSyncServer server;
    const QString failure = server.start();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return;
    }
    ContactStore contacts;
    contacts.OpenContactTables();
    contacts.BuildMembershipCache();
    contacts.BuildContactCache();
    contacts.RefreshList();
    QList<qint64> added;
    // The appends are made inside beginBulk/endBulk. value_or(-1) records -1 for an append that
    // returns no id.
    contacts.beginBulk();
    for (int i = 0; i < 1000; ++i) {
        const QString name
            = (i % 2 ? QStringLiteral("Contact %1") : QString::fromUtf8("Jo\u00e3o \u03a0\u03b1 %1")).arg(i);
        added << contacts.AppendContact({ name, QString::number(910000000 + i), {}, {} }, {}).value_or(-1);
    }
    contacts.endBulk();

    SyncSession session = BenchAccount(server.url());
    ChangeStore store;
    SyncEngine engine(session, store, contacts);
    bool ok = false;
    // Each report line overwrites ok, so it holds whether the latest line was the success key.
    engine.hooks().report
        = [&](const SyncReportLine &line) { ok = line.key == u"Synchronization was successful."; };

    const double cpuBefore = CpuSeconds();
    const double slow = SecondsOf([&] { engine.RunSyncSession(false); });
    const double cpu = CpuSeconds() - cpuBefore;
    if (!ok)
        std::fprintf(stderr, "the slow sync did not succeed\n");

    QThread::msleep(1100);
    // Changes the contacts at positions 0, 7, 14, up to 63 in the added list.
    for (int i = 0; i < 10; ++i)
        contacts.ChangeContact(
            added.at(i * 7), { QStringLiteral("Changed %1").arg(i), QStringLiteral("999"), {}, {} });
    const double twoWay = SecondsOf([&] { engine.RunSyncSession(false); });
    if (!ok)
        std::fprintf(stderr, "the two-way sync did not succeed\n");

    std::printf("syncml.slow_1000_s %.3f s\n", slow);
    std::printf("syncml.twoway_10_s %.3f s\n", twoWay);
    std::printf("syncml.client_cpu_1000_s %.3f s\n", cpu);
    std::printf("syncml.receive_5000_cpu_s %.3f s\n", ReceiveCpuSeconds());
}
