/*
 * Tests that a TableFile bound to a DataSet stores rows in a SQLite file and gives them back after
 * reopening. Each test writes through one DataSet and TableFile pair, then lets it go out of scope
 * so the file is closed. It then opens a fresh pair on the same path and compares what it reads
 * with what was written. Pairs that write call setStorage before open, and pairs that only read
 * skip it. The tests cover nulls beside zeros and empty text, a wrong saved row count, all-or-none
 * quiet appends, record numbers around deleted rows, and texts of many scripts.
 */
#include "table_file.h"

#include <QTemporaryDir>
#include <map>
#include <gtest/gtest.h>

namespace {
// Field 0 is the AutoInc Id, which the tests leave for the table to number. Every test builds the
// same four-field layout, so a reopened file matches the one that wrote it.
DataSet makeTable()
{
    return DataSet(QStringLiteral("T"),
                   {{"Id", FieldType::AutoInc}, {"Name", FieldType::Text, 40}, {"Country", FieldType::Text, 40},
                    {"Num", FieldType::Integer}});
}

// Enough rows that a column of repeated values is shared and a column of distinct ones is not.
constexpr int rowCount = 600;

QVariantList expectedRow(int i)
{
    // Row 0 stores a null name and row 1 an empty one, so the read-back can tell null text from
    // empty text.
    const QVariant name = i == 0 ? QVariant() : QVariant(i == 1 ? QString("") : QStringLiteral("Name %1").arg(i));
    // Only three distinct countries repeat down the column, while every name is distinct.
    const QVariant country = QStringLiteral("Country %1").arg(i % 3);
    // A zero beside nulls: both read back as they were stored.
    const QVariant number = i % 7 == 0 ? QVariant() : QVariant(i % 7 == 1 ? 0LL : qlonglong(i) * 1000000007LL);
    // Auto-increment numbers from 1, so row 0 expects Id 1 and row 599 expects Id 600.
    return {qlonglong(i + 1), name, country, number};
}

// The path must not exist yet, since open has to report Created.
void writeTable(const QString &path)
{
    DataSet table = makeTable();
    TableFile file(table);
    table.setStorage(&file);
    ASSERT_EQ(file.open(path), TableFile::OpenResult::Created);
    file.beginBulk();
    for (int i = 0; i < rowCount; ++i) {
        const QVariantList row = expectedRow(i);
        table.append();
        // The loop starts at field 1, leaving Id to the table, so the numbering being checked is
        // the table's own.
        for (int field = 1; field < row.size(); ++field)
            table.setValue(field, row[field]);
        ASSERT_TRUE(table.post());
    }
    file.endBulk();
}
} // namespace

// For i = 3 the number is 3000000021, beyond 32 bits, so the integer column must keep 64-bit
// values.
TEST(TableFileTest, ReopenedTableHoldsEveryValueNullAndEmptyText)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("t.db"));
    writeTable(path);
    DataSet table = makeTable();
    TableFile file(table);
    ASSERT_EQ(file.open(path), TableFile::OpenResult::Opened);
    ASSERT_EQ(table.recordCount(), rowCount);
    for (int i = 0; i < rowCount; ++i) {
        ASSERT_TRUE(table.moveTo(i));
        const QVariantList row = expectedRow(i);
        for (int field = 0; field < row.size(); ++field) {
            const QVariant value = table.value(field);
            // Null-ness is compared on its own, and values only where the expected one is not
            // null.
            EXPECT_EQ(value.isNull(), row[field].isNull()) << "row " << i << " field " << field;
            if (!row[field].isNull()) {
                EXPECT_EQ(value, row[field]) << "row " << i << " field " << field;
            }
        }
    }
    // After 600 rows the counter reads 601, so the next number is recovered from the file rather
    // than restarting.
    EXPECT_EQ(table.nextAutoInc(), rowCount + 1);
}

// The row count saved at close only sizes the next load; a wrong one must not upset it.
TEST(TableFileTest, SavedRowCountThatIsWrongOrMissingStillLoadsEveryRowAndIsMended)
{
    // The saved counts are huge, negative, not a number, and too small; nullptr stands for the
    // meta row being deleted altogether.
    const char *const savedCounts[] = {"999999999999999999", "-5", "not a number", "3", nullptr};
    for (const char *saved : savedCounts) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("t.db"));
        writeTable(path);
        {
            // The file is edited with raw SQL between runs, and its scope closes that connection
            // before TableFile opens the file.
            SqliteDatabase db;
            ASSERT_TRUE(db.open(path, false));
            ASSERT_TRUE(saved ? db.exec(QStringLiteral("UPDATE meta SET value='%1' WHERE key='rowCount'").arg(saved))
                              : db.exec(QStringLiteral("DELETE FROM meta WHERE key='rowCount'")));
        }
        {
            // Leaving this scope closes the TableFile, which is what writes the count back that
            // the check below reads.
            DataSet table = makeTable();
            TableFile file(table);
            ASSERT_EQ(file.open(path), TableFile::OpenResult::Opened) << (saved ? saved : "missing");
            EXPECT_EQ(table.recordCount(), rowCount) << (saved ? saved : "missing");
        }
        // Closing puts the right count back.
        SqliteDatabase db;
        ASSERT_TRUE(db.open(path, false));
        SqliteStatement count = db.prepare(QStringLiteral("SELECT value FROM meta WHERE key='rowCount'"));
        ASSERT_TRUE(count.step());
        EXPECT_EQ(count.text(0), QString::number(rowCount)) << (saved ? saved : "missing");
    }
}

TEST(TableFileTest, QuietAppendsAreWrittenAllOrNone)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("t.db"));
    // Each row leaves its key null except the one at duplicateAt, which asks for key 5; -1 means
    // no row does.
    const auto rowsWith = [](int count, int duplicateAt) {
        std::vector<DataSet::Values> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back({ i == duplicateAt ? QVariant(qlonglong(5)) : QVariant(),
                QStringLiteral("Name %1").arg(i), QStringLiteral("Country"), qlonglong(i) });
        return rows;
    };
    {
        DataSet table = makeTable();
        TableFile file(table);
        table.setStorage(&file);
        ASSERT_EQ(file.open(path), TableFile::OpenResult::Created);
        // A key met twice fails the write after a whole many-row statement went through.
        std::vector<DataSet::Values> failing = rowsWith(100, 80);
        // Row 80 asks for key 5, which an earlier row in the same batch was already given, so the
        // whole batch must fail.
        EXPECT_FALSE(table.appendQuietly(failing));
        // A count of zero shows that none of the 80 rows before the clash were kept.
        EXPECT_EQ(table.totalRowCount(), 0);
        std::vector<DataSet::Values> rows = rowsWith(100, -1);
        ASSERT_TRUE(table.appendQuietly(rows));
        // The quiet appends are settled before recordCount is read.
        table.settleQuietAppends();
        EXPECT_EQ(table.recordCount(), 100);
        // Assigned keys are written back into the rows. The last one being 100 shows the failed
        // batch used up no numbers.
        EXPECT_EQ(rows.back()[0].toLongLong(), 100);
    }
    DataSet table = makeTable();
    TableFile file(table);
    table.setStorage(&file);
    ASSERT_EQ(file.open(path), TableFile::OpenResult::Opened);
    ASSERT_EQ(table.recordCount(), 100);
    ASSERT_TRUE(table.moveTo(99));
    EXPECT_EQ(table.value(1).toString(), QStringLiteral("Name 99"));
    EXPECT_EQ(table.value(3).toLongLong(), 99);
    table.append();
    ASSERT_TRUE(table.post());
    // A post after the quiet appends continues the numbering at 101.
    EXPECT_EQ(table.value(0).toLongLong(), 101);
}

// Rows appended in bulk keep the record numbers they were given, whether they come after the
// last row, after rows deleted from the end, or back between rows (as an undone removal puts
// them), in many-row statements or one by one.
TEST(TableFileTest, QuietAppendsKeepTheirNumbersAroundGapsAndDeletedRows)
{
    // Rows numbered 1 to posted are posted first, and the keys in deleted are removed before the
    // quiet append. A key of 0 asks for the next number, and expected lists the number each
    // appended row must end up with.
    struct Case {
        const char *what;
        int posted;
        std::vector<qint64> deleted;
        std::vector<qint64> keys; // 0: the next number
        std::vector<qint64> expected;
    };
    const auto run = [](qint64 from, int count) {
        std::vector<qint64> keys;
        for (int i = 0; i < count; ++i)
            keys.push_back(from ? from + i : 0);
        return keys;
    };
    const auto join = [](std::vector<qint64> a, const std::vector<qint64> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // For example, after 10 posts with 8, 9 and 10 deleted, new rows start at 11, so deleted
    // numbers at the end are not reused. In the last case, keys 9 and 10 leave a gap, 2 is put
    // back, and the two zeros become 11 and 12.
    const Case cases[] = {
        { "empty table, more rows than a statement", 0, {}, run(0, 130), run(1, 130) },
        { "after rows deleted from the end", 10, { 8, 9, 10 }, run(0, 70), run(11, 70) },
        { "put back between rows", 10, { 3, 4, 5 }, { 3, 4, 5 }, { 3, 4, 5 } },
        { "put back, then new ones", 10, { 3, 4 }, join({ 3, 4 }, run(0, 70)), join({ 3, 4 }, run(11, 70)) },
        { "past the end with a gap, one put back, more", 5, { 2 }, { 9, 10, 2, 0, 0 }, { 9, 10, 2, 11, 12 } },
    };
    for (const Case &c : cases) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("t.db"));
        std::map<qint64, QString> expected;
        {
            DataSet table = makeTable();
            TableFile file(table);
            table.setStorage(&file);
            ASSERT_EQ(file.open(path), TableFile::OpenResult::Created);
            for (int i = 1; i <= c.posted; ++i) {
                table.append();
                table.setValue(1, QStringLiteral("Posted %1").arg(i));
                ASSERT_TRUE(table.post());
                expected[i] = QStringLiteral("Posted %1").arg(i);
            }
            for (const qint64 key : c.deleted) {
                // findKey searches by the index fields, so Id is set as the index before each
                // lookup.
                table.setIndexFields({ QStringLiteral("Id") });
                ASSERT_TRUE(table.findKey({ key }));
                ASSERT_TRUE(table.deleteCurrent());
                expected.erase(key);
            }
            std::vector<DataSet::Values> rows;
            for (size_t i = 0; i < c.keys.size(); ++i)
                rows.push_back({ c.keys[i] ? QVariant(c.keys[i]) : QVariant(), QStringLiteral("Added %1").arg(i),
                    QVariant(), qlonglong(i) });
            file.beginBulk();
            const bool appended = table.appendQuietly(rows);
            file.endBulk();
            ASSERT_TRUE(appended) << c.what;
            for (size_t i = 0; i < rows.size(); ++i) {
                EXPECT_EQ(rows[i][0].toLongLong(), c.expected[i]) << c.what << " row " << i;
                expected[c.expected[i]] = QStringLiteral("Added %1").arg(i);
            }
        }
        DataSet table = makeTable();
        TableFile file(table);
        ASSERT_EQ(file.open(path), TableFile::OpenResult::Opened) << c.what;
        std::map<qint64, QString> stored;
        // Stored rows are read straight from the file and compared with the map of every number
        // that should remain.
        table.forEachStoredRow([&](StoredRow row) { stored[row.integer(0)] = row.text(1).toString(); });
        EXPECT_EQ(stored, expected) << c.what;
    }
}

// Texts reach the file as written, plain or not, wherever the first non-ASCII character falls.
TEST(TableFileTest, TextsOfEveryScriptRoundTrip)
{
    // The texts include an empty one and a four-byte emoji kept in UTF-16 as a surrogate pair. The
    // first non-ASCII character sits at position 8 in "abcdefghé" and at 15 in "abcdefghijklmnoé",
    // while "abcdefghijklmnopq" has none.
    const QStringList texts = { QString(""), QStringLiteral("plain"), QStringLiteral("Ção"), QStringLiteral("Joseé"),
        QStringLiteral("日本語 text"), QStringLiteral("a") + QString::fromUtf16(u"\U0001F600") + QStringLiteral("b"),
        QStringLiteral("Ñ").repeated(40), QStringLiteral("abcdefghé"), QStringLiteral("abcdefghijklmnoé"),
        QStringLiteral("abcdefghijklmnopq"), QStringLiteral("abcdefgh") + QString::fromUtf16(u"\U0001F600") };
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("t.db"));
    {
        DataSet table = makeTable();
        TableFile file(table);
        table.setStorage(&file);
        ASSERT_EQ(file.open(path), TableFile::OpenResult::Created);
        std::vector<DataSet::Values> rows;
        for (const QString &text : texts) {
            // Each text is both posted and queued for a quiet append, so rows i and i + 11 carry
            // the same text.
            rows.push_back({ QVariant(), text, text, 0 });
            table.append();
            table.setValue(1, text);
            table.setValue(2, text);
            ASSERT_TRUE(table.post());
        }
        ASSERT_TRUE(table.appendQuietly(rows));
    }
    DataSet table = makeTable();
    TableFile file(table);
    ASSERT_EQ(file.open(path), TableFile::OpenResult::Opened);
    ASSERT_EQ(table.recordCount(), 2 * texts.size());
    for (int i = 0; i < table.recordCount(); ++i) {
        ASSERT_TRUE(table.moveTo(i));
        // The index is taken modulo the text count because the quiet-append copies follow the
        // posted rows in the same order.
        const QString &text = texts[i % texts.size()];
        EXPECT_EQ(table.value(1).toString(), text) << i;
        EXPECT_EQ(table.value(2).toString(), text) << i;
        // The empty text must come back as empty rather than null.
        EXPECT_FALSE(table.value(1).isNull()) << i;
    }
}
