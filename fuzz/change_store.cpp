#include "change_store.h"
#include "fuzz_support.h"

// What the store holds after reading a file is what it writes and reads back, with one more record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const FuzzFolder folder;
    const QString path = folder.write(QStringLiteral("hashedSyncML.sml"), FuzzBytes(data, size));
    ChangeStore store(path);
    store.StoreRecord(
        ChangeStore::anchorKind, QStringLiteral("fuzz.example.org/syncAllNEXTenviado="), QStringLiteral("7"));
    const QStringList held = store.records();
    FUZZ_CHECK(store.SaveChangeStore());
    ChangeStore reread(path);
    FUZZ_CHECK(reread.records() == held);
    FUZZ_CHECK(
        reread.LookupRecord(ChangeStore::anchorKind, QStringLiteral("fuzz.example.org/syncAllNEXTenviado="))
        == QLatin1String("7"));
    return 0;
}
