/*
 * Checks how TableFile opens SQLite table files that were changed after being written. Files in
 * the expected layout but with odd keys or saved row counts must open and list every row while
 * memory stays within a bound. Files whose schema differs must be set aside byte for byte,
 * quickly, leaving an empty table. makeFile writes three rows through a DataSet bound to a
 * TableFile, lets both go out of scope, then runs raw SQL on the file. The last test makes the
 * same kind of edit to the contact store's own files and starts the store again.
 */
#include "contact_store.h"
#include "fixed_clock.h"
#include "scripted_dialogs.h"
#include "table_file.h"
#include "temp_app_folder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

// Table files made by someone else: odd keys and counts that must read correctly, and layouts
// that are not ours, which must be put aside untouched without running anything they hold.
namespace {
// The same three fields in every test, so an unedited file matches what makeFile wrote.
DataSet makeTable()
{
    return DataSet(QStringLiteral("T"),
        { { "Id", FieldType::AutoInc }, { "Name", FieldType::Text, 40 }, { "Num", FieldType::Integer } });
}

// Our layout with three rows, then the statements that make it hostile.
void makeFile(const QString &path, const QStringList &edits)
{
    {
        // The inner block destroys the table and its file before the raw SQL connection opens the
        // same path.
        DataSet table = makeTable();
        TableFile file(table);
        table.setStorage(&file);
        // The temporary path is new, so the file must be reported as created.
        ASSERT_EQ(file.open(path), TableFile::OpenResult::Created);
        for (int i = 1; i <= 3; ++i) {
            table.append();
            table.setValue(1, QStringLiteral("Name %1").arg(i));
            table.setValue(2, i);
            ASSERT_TRUE(table.post());
        }
    }
    SqliteDatabase db;
    ASSERT_TRUE(db.open(path, false));
    for (const QString &sql : edits)
        ASSERT_TRUE(db.exec(sql)) << sql.toStdString() << ": " << db.errorText().toStdString();
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The second field of /proc/self/statm is the resident page count, multiplied here by a 4096-byte
// page. Where the file cannot be read both readings are 0, and the bound in the test holds
// trivially.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * 4096;
}

// Replaces the rowCount entry of the meta table with the given count.
QString setSavedCount(qint64 count)
{
    return QStringLiteral("INSERT OR REPLACE INTO meta VALUES('rowCount', '%1')").arg(count);
}
} // namespace

// Each case rewrites keys, the saved count, or both. The file must still open normally and list
// exactly the expected keys.
TEST(HostileTableFileTest, OddKeysAndSavedCountsReadEveryRowWithinBoundedMemory)
{
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    struct Case {
        const char *what;
        QStringList edits;
        QList<qint64> keys;
    };
    const QList<Case> cases = {
        { "every key negative, with a saved count", { "UPDATE rows SET Id = -Id", setSavedCount(3) },
            { -3, -2, -1 } },
        { "one row keyed as a huge saved count",
            { "DELETE FROM rows WHERE Id > 1", "UPDATE rows SET Id = 4000000", setSavedCount(4000000) },
            { 4000000 } },
        { "a saved count of 10^12",
            { "DELETE FROM rows WHERE Id > 1", "UPDATE rows SET Id = 1000000000000",
                setSavedCount(1000000000000) },
            { 1000000000000 } },
        { "a saved count near 2^60",
            { "DELETE FROM rows WHERE Id > 1", "UPDATE rows SET Id = 1152921504606846975",
                setSavedCount(1152921504606846975) },
            { 1152921504606846975 } },
        { "a row keyed at the top of the range",
            { QStringLiteral("UPDATE rows SET Id = %1 WHERE Id = 3").arg(top) }, { 1, 2, top } },
    };
    for (const Case &c : cases) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("t.db"));
        makeFile(path, c.edits);
        const qint64 fileSize = QFileInfo(path).size();
        const qint64 before = residentBytes();
        DataSet table = makeTable();
        TableFile file(table);
        table.setStorage(&file);
        file.setMemoryPerRow(512);
        ASSERT_EQ(file.open(path), TableFile::OpenResult::Opened) << c.what;
        // Memory growth while opening must stay under three times the file size plus 8 MiB. A
        // saved count of 10^12 at the 512 bytes per row set above would reach far past this bound
        // if memory were reserved from it.
        EXPECT_LT(residentBytes() - before, 3 * fileSize + 8 * 1024 * 1024) << c.what;
        QList<qint64> keys;
        for (const QVariantList &row : table.storedRows())
            keys << row[0].toLongLong();
        // Only the set of keys is checked, not the order in which storedRows returns them.
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, c.keys) << c.what;
    }
}

// With one key at the top of the 64-bit range, a new row has no larger key left, so post fails and
// reports a reason. After cancel, an existing row can still be edited and posted, and all three
// rows remain.
TEST(HostileTableFileTest, KeyAtTheTopOfTheRangeRefusesANewRowAndKeepsTheOthers)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("t.db"));
    makeFile(path,
        { QStringLiteral("UPDATE rows SET Id = %1 WHERE Id = 3").arg(std::numeric_limits<qint64>::max()) });
    DataSet table = makeTable();
    TableFile file(table);
    table.setStorage(&file);
    ASSERT_EQ(file.open(path), TableFile::OpenResult::Opened);
    QString error;
    table.onPostError = [&error](DataSet &, const QString &why) { error = why; };
    table.append();
    table.setValue(1, QStringLiteral("New"));
    EXPECT_FALSE(table.post());
    EXPECT_FALSE(error.isEmpty());
    table.cancel();
    ASSERT_TRUE(table.moveTo(0));
    table.edit();
    table.setValue(1, QStringLiteral("Renamed"));
    EXPECT_TRUE(table.post());
    EXPECT_EQ(table.recordCount(), 3);
}

// Each case turns the file into a layout TableFile does not accept: views, a trigger, extra,
// missing or retyped columns, a key that is not the primary key, a generated column, or an extra
// table. Opening must replace the file, keep the old one aside with identical bytes, leave the
// table empty, and finish in under two seconds.
TEST(HostileTableFileTest, ForeignLayoutsArePutAsideUntouchedWithoutRunningThem)
{
    struct Case {
        const char *what;
        QStringList edits;
    };
    const QList<Case> cases = {
        { "rows is a recursive view",
            { "DROP TABLE rows",
                "CREATE VIEW rows AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                "SELECT x AS Id, 'n' AS Name, x AS Num FROM c" } },
        { "meta is a view", { "ALTER TABLE meta RENAME TO m", "CREATE VIEW meta AS SELECT * FROM m" } },
        { "a trigger on rows", { "CREATE TRIGGER t AFTER UPDATE ON rows BEGIN DELETE FROM meta; END" } },
        { "an extra column", { "ALTER TABLE rows ADD COLUMN Extra TEXT" } },
        { "a missing column", { "ALTER TABLE rows DROP COLUMN Num" } },
        { "a column of another type",
            { "ALTER TABLE rows RENAME COLUMN Num TO Old", "ALTER TABLE rows ADD COLUMN Num BLOB" } },
        { "the key not the primary key",
            { "DROP TABLE rows", "CREATE TABLE rows(\"Id\" INTEGER, \"Name\" TEXT, \"Num\" INTEGER)",
                "INSERT INTO rows VALUES(1, 'a', 1), (1, 'b', 2)" } },
        { "a computed column",
            { "DROP TABLE rows",
                "CREATE TABLE rows(\"Id\" INTEGER PRIMARY KEY, \"Name\" TEXT, \"Num\" INTEGER, "
                "\"Big\" TEXT GENERATED ALWAYS AS (zeroblob(1000000000)) VIRTUAL)" } },
        { "a table of another name", { "CREATE TABLE other(x)" } },
    };
    for (const Case &c : cases) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("t.db"));
        makeFile(path, c.edits);
        const QByteArray original = bytesOf(path);
        DataSet table = makeTable();
        TableFile file(table);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(file.open(path), TableFile::OpenResult::ReplacedDamaged) << c.what;
        EXPECT_LT(timer.elapsed(), 2000) << c.what;
        EXPECT_EQ(bytesOf(file.keptAsidePath()), original) << c.what;
        EXPECT_EQ(table.recordCount(), 0) << c.what;
    }
}

// Negates the order keys in both contact files after two contacts were saved, then starts the
// store again. Both contacts must still be read and listed, and no dialog may be shown.
TEST(HostileTableFileTest, StartUpListsContactsWhoseNumbersAreAllNegative)
{
    TempAppFolder folder;
    ScriptedDialogs dialogs;
    FixedClock clock { QDateTime(QDate(2026, 5, 1), QTime(10, 0)) };
    // The same start-up calls, in the same order, for the first and second run.
    const auto open = [](ContactStore &store) {
        store.OpenContactTables();
        store.BuildMembershipCache();
        store.BuildContactCache();
        store.RefreshList();
    };
    {
        ContactStore store;
        open(store);
        for (const char *name : { "Ana", "Rui" })
            ASSERT_TRUE(store.AppendContact({ name, "912345678", "351", "Portugal" }, {}).has_value());
        // The store is closed and destroyed before the files are edited directly.
        store.Close();
    }
    const QString base = folder.filePath(QStringLiteral("smsSendalixDatabase/"));
    for (const auto &[name, sql] : { std::pair { "photos.txt", "UPDATE rows SET Ordem = -Ordem" },
             std::pair { "namesGroups.txt",
                 "UPDATE rows SET \"Order\" = -\"Order\", OrderPhotos = -OrderPhotos" } }) {
        SqliteDatabase db;
        ASSERT_TRUE(db.open(base + QLatin1String(name), false));
        ASSERT_TRUE(db.exec(QLatin1String(sql)));
    }
    ContactStore store;
    open(store);
    EXPECT_EQ(store.ClientDataSetPhotos().recordCount(), 2);
    EXPECT_EQ(store.visibleSet().count(), 2);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}
