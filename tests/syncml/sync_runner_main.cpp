#include "app_folder.h"
#include "change_store.h"
#include "contact_store.h"
#include "sync_engine.h"
#include "sync_session.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstring>

// A program run that adds the contacts named, synchronises once with the server given and is
// then killed, without any orderly exit: [--kill-in-package | --kill-before-map] folder url name...
// With an option the kill comes within the session: after the first message of our package, when
// the rest is still to go; or once the server's items are applied, before the Map that tells the
// server our ids for them.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool killInPackage = argc > 1 && std::strcmp(argv[1], "--kill-in-package") == 0;
    const bool killBeforeMap = argc > 1 && std::strcmp(argv[1], "--kill-before-map") == 0;
    if (killInPackage || killBeforeMap) {
        --argc;
        ++argv;
    }
    if (argc < 3)
        return 2;
    AppFolder::setPath(QString::fromLocal8Bit(argv[1]));
    ContactStore contacts;
    contacts.OpenContactTables();
    contacts.BuildMembershipCache();
    contacts.BuildContactCache();
    contacts.RefreshList();
    contacts.beginBulk();
    for (int i = 3; i < argc; ++i)
        contacts.AppendContact({ QString::fromLocal8Bit(argv[i]), QStringLiteral("900"), {}, {} }, {});
    contacts.endBulk();

    SyncSession session;
    session.hostAddress = QString::fromLocal8Bit(argv[2]);
    session.userName = QStringLiteral("ana");
    session.password = QStringLiteral("secret");
    session.databaseName = QStringLiteral("contacts");
    ChangeStore store;
    SyncEngine engine(session, store, contacts);
    QString last;
    bool serverItemApplied = false;
    engine.hooks().report = [&](const SyncReportLine &line) {
        last = line.text();
        serverItemApplied = serverItemApplied || line.key == u"Added:";
    };
    // Input is let through between two exchanges, once what the last answer brought is applied.
    engine.hooks().letInputThrough = [&] {
        if (killInPackage || (killBeforeMap && serverItemApplied))
            std::raise(SIGKILL);
    };
    engine.RunSyncSession(false);
    std::puts(qPrintable(last));
    std::fflush(stdout);
    std::raise(SIGKILL);
    return 0;
}
