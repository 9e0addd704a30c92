#include "app_folder.h"
#include "change_store.h"

#include <QCoreApplication>
#include <csignal>

// Stores a session's records in the folder given, saves them as a session's end does, and is
// then killed before any orderly exit.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    AppFolder::setPath(QString::fromLocal8Bit(argv[1]));
    ChangeStore store;
    store.StoreRecord(ChangeStore::localItemKind, ChangeStore::LocalItemKey("http://h/s", "1"), "UID-A");
    store.StoreRecord(ChangeStore::anchorKind, "http://h/scontactsNEXTenviado=", "8");
    if (!store.SaveChangeStore())
        return 1;
    std::raise(SIGKILL);
    return 0;
}
