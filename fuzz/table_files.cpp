#include "app_folder.h"
#include "contact_store.h"
#include "fuzz_support.h"

#include <QDir>

namespace {
const QString folderName = QString::fromLatin1(ContactStore::folderName);

qsizetype rowsOf(ContactStore &store)
{
    return store.ClientDataSetPhotos().storedRows().size()
        + store.ClientDataSetNamesGroups().storedRows().size();
}

void startUp(ContactStore &store)
{
    store.OpenContactTables();
    store.BuildMembershipCache();
    store.BuildContactCache();
    store.RefreshList();
}
} // namespace

// The input is one of the two table files (the first byte says which), opened the way start-up
// opens them. A file that is not read is put aside byte for byte; a file that is read keeps
// every row through a close and a second opening.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const FuzzFolder folder;
    if (size == 0)
        return 0;
    folder.clear();
    AppFolder::setPath(folder.path(QString()));
    const char *name = data[0] & 1 ? ContactStore::membershipFileName : ContactStore::contactFileName;
    const QByteArray bytes = FuzzBytes(data + 1, size - 1);
    const QString path = folder.write(folderName + QLatin1Char('/') + QLatin1String(name), bytes);

    qsizetype rows = 0;
    {
        ContactStore store;
        startUp(store);
        rows = rowsOf(store);
        store.Close();
    }
    const QStringList aside
        = QDir(folder.path(folderName)).entryList({ QLatin1String(name) + QStringLiteral(".damaged-*") });
    FUZZ_CHECK(aside.size() <= 1);
    if (!aside.isEmpty()) {
        FUZZ_CHECK(ReadFileBytes(folder.path(folderName + QLatin1Char('/') + aside.first())) == bytes);
        FUZZ_CHECK(rows == 0);
    }
    ContactStore again;
    startUp(again);
    FUZZ_CHECK(rowsOf(again) == rows);
    again.Close();
    return 0;
}
