#include "tables_summary.h"

#include "contact_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <sqlite3.h>

namespace {

// Feeds every row of the table file into the hash; the number of rows, or -1 when unreadable.
qint64 hashRows(const QString &path, QCryptographicHash &hash)
{
    if (!QFileInfo(path).isFile())
        return -1;
    sqlite3 *db = nullptr;
    // Read as the file stands: a journal left beside it (a program that ended mid-write) would
    // otherwise refuse a read-only reader, and nothing here may change the file.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + "?immutable=1";
    qint64 rows = -1;
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT * FROM rows ORDER BY 1", -1, &statement, nullptr) == SQLITE_OK) {
            rows = 0;
            while (sqlite3_step(statement) == SQLITE_ROW) {
                ++rows;
                for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, column));
                    const int size = sqlite3_column_bytes(statement, column);
                    hash.addData(QByteArrayView(bytes, size));
                    hash.addData(QByteArrayView("\0", 1));
                }
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

}

TablesSummary TablesSummary::of(const QString &dataFolder)
{
    const QDir folder(dataFolder);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    TablesSummary summary;
    const qint64 contacts = hashRows(folder.filePath(QLatin1String(ContactStore::contactFileName)), hash);
    hash.addData("\n--\n");
    const qint64 memberships
        = hashRows(folder.filePath(QLatin1String(ContactStore::membershipFileName)), hash);
    if (contacts < 0 && memberships < 0)
        return summary;
    summary.contacts = qMax<qint64>(0, contacts);
    summary.digest = hash.result();
    return summary;
}
