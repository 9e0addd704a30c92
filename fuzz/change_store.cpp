#include "change_store.h"
#include "fuzz_support.h"

#include <QCryptographicHash>
#include <QFile>

// The input is the file, then after a "\n@@@\n" line the journal's lines, given the base line of
// that file. What the store holds after reading both is what it journals, writes whole and reads
// back, with one more record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const FuzzFolder folder;
    folder.clear();
    const QList<QByteArray> parts = FuzzMessages(FuzzBytes(data, size), 2);
    const QString path = folder.write(QStringLiteral("hashedSyncML.sml"), parts.value(0));
    if (parts.size() > 1) {
        const QByteArray hash = QCryptographicHash::hash(parts.at(0), QCryptographicHash::Sha256).toHex();
        folder.write(QStringLiteral("hashedSyncML.sml-journal"), "base " + hash + "\r\n" + parts.at(1));
    }
    const QString key = QStringLiteral("fuzz.example.org/syncAllNEXTenviado=");
    ChangeStore store(path);
    store.StoreRecord(ChangeStore::anchorKind, key, QStringLiteral("7"));
    const QStringList held = store.records();
    FUZZ_CHECK(store.SaveChangesSoFar());
    FUZZ_CHECK(ChangeStore(path).records() == held);
    FUZZ_CHECK(store.SaveChangeStore());
    FUZZ_CHECK(!QFile::exists(store.journalPath()));
    ChangeStore reread(path);
    FUZZ_CHECK(reread.records() == held);
    FUZZ_CHECK(reread.LookupRecord(ChangeStore::anchorKind, key) == QLatin1String("7"));
    return 0;
}
