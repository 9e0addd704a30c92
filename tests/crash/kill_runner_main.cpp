#include "app_folder.h"
#include "change_store.h"
#include "contact_import.h"
#include "contact_store.h"
#include "progress_display.h"
#include "sync_engine.h"
#include "sync_session.h"

#include <QCoreApplication>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

// One program run that writes contacts and may be killed at a chosen point, for the kill tests:
//   import FOLDER SEED ROWS PREFIX   adds SEED contacts one by one, then imports ROWS rows named
//                                    PREFIX and a number, through the import the window runs
//   sync FOLDER URL CAFILE ADD       adds ADD contacts in one batch, then synchronises once
// --kill-after-delete N (first) kills the run right after SQLite's Nth file delete: a rollback
// journal goes at each commit, so the kill falls at a commit boundary. Each time the contact
// file's journal goes (its commit is then whole) the run prints "committed C": every contact
// numbered up to C is in the file. At a normal end it prints "deletes D".
namespace {
sqlite3_vfs *realVfs = nullptr;
sqlite3_vfs observingVfs;
long killAfterDelete = 0;
long deletes = 0;
ContactStore *contacts = nullptr;

void say(const QByteArray &line)
{
    const QByteArray text = line + '\n';
    if (::write(STDOUT_FILENO, text.constData(), size_t(text.size())) < 0)
        std::_Exit(3);
}

int observedDelete(sqlite3_vfs *, const char *path, int syncDirectory)
{
    const int rc = realVfs->xDelete(realVfs, path, syncDirectory);
    const QByteArray name(path);
    if (rc == SQLITE_OK && contacts && name.endsWith(QByteArray(ContactStore::contactFileName) + "-journal"))
        say("committed " + QByteArray::number(contacts->ClientDataSetPhotos().nextAutoInc() - 1));
    if (++deletes == killAfterDelete)
        std::raise(SIGKILL);
    return rc;
}

void observeDeletes()
{
    realVfs = sqlite3_vfs_find(nullptr);
    observingVfs = *realVfs;
    observingVfs.zName = "observing";
    observingVfs.xDelete = observedDelete;
    sqlite3_vfs_register(&observingVfs, 1);
}

void openAsAtStart(ContactStore &store)
{
    store.OpenContactTables();
    store.BuildMembershipCache();
    store.BuildContactCache();
    store.RefreshList();
    contacts = &store;
}

int runImport(ContactStore &store, int seed, int rows, const QString &prefix)
{
    for (int i = 0; i < seed; ++i) {
        if (!store.AppendContact({ prefix + QStringLiteral(" seed %1").arg(i), QStringLiteral("911"), {}, {} },
                QStringLiteral("GROUP:\\Seed")))
            return 1;
    }
    SheetTable table;
    table.columnNames = { QStringLiteral("Name"), QStringLiteral("Mobile") };
    table.rows.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i)
        table.rows.push_back({ prefix + QStringLiteral(" %1").arg(i, 5, 10, QLatin1Char('0')),
            QStringLiteral("9%1").arg(i, 8, 10, QLatin1Char('0')) });
    ContactImport::Settings settings;
    settings.targets = { QString(), QStringLiteral("Name"), QStringLiteral("Mobile") };
    settings.mappingLabels = table.columnNames;
    settings.groupName = QStringLiteral("Imported");
    const ContactImport::Result result = ContactImport::run(store, table, settings, ProgressDisplay::instance());
    return result.failed || result.imported != rows ? 1 : 0;
}

int runSync(ContactStore &store, const QString &url, const QString &caFile, int add)
{
    store.beginBulk();
    for (int i = 0; i < add; ++i)
        store.AppendContact({ QStringLiteral("Card %1").arg(i, 4, 10, QLatin1Char('0')),
                                QStringLiteral("93%1").arg(i, 7, 10, QLatin1Char('0')), {}, {} },
            {});
    store.endBulk();
    SyncSession session;
    session.hostAddress = url;
    session.userName = QStringLiteral("ana");
    session.password = QStringLiteral("secret");
    session.databaseName = QStringLiteral("contacts");
    session.deviceNumber = QStringLiteral("4242");
    ChangeStore changes;
    SyncEngine engine(session, changes, store);
    engine.messages().transport().setExtraCaFile(caFile);
    QString last;
    engine.hooks().report = [&](const SyncReportLine &line) { last = line.text(); };
    engine.RunSyncSession(false);
    say("report " + last.toUtf8());
    return last == QLatin1String("Synchronization was successful.") ? 0 : 1;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.size() >= 2 && arguments.first() == QLatin1String("--kill-after-delete")) {
        killAfterDelete = arguments.at(1).toLong();
        arguments = arguments.mid(2);
    }
    if (arguments.size() != 5)
        return 2;
    observeDeletes();
    AppFolder::setPath(arguments.at(1));
    ContactStore store;
    openAsAtStart(store);
    int rc = 2;
    if (arguments.first() == QLatin1String("import"))
        rc = runImport(store, arguments.at(2).toInt(), arguments.at(3).toInt(), arguments.at(4));
    else if (arguments.first() == QLatin1String("sync"))
        rc = runSync(store, arguments.at(2), arguments.at(3), arguments.at(4).toInt());
    store.Close();
    contacts = nullptr;
    say("deletes " + QByteArray::number(deletes));
    return rc;
}
