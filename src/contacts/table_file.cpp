/*
 * Keeps a DataSet's stored fields in a SQLite file with two tables, meta and rows. open loads an
 * existing file only after checking its application id, version, layout and table name, and does
 * this under a step budget. A file that fails these checks is renamed aside with a timestamp, and
 * a new file takes its place. Each change goes through a prepared insert, update or delete, in its
 * own transaction unless one is already open. beginBulk and endBulk group many changes into one
 * transaction and write nextAutoInc once at the end. shareConnectionOf attaches this file to
 * another TableFile's connection so that both commit together.
 */
#include "table_file.h"

#include "heap_warm_up.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>

namespace {
constexpr int applicationId = 0x53444c58; // marks our table files
// No row of ours is stored in fewer bytes than this (record header, cell header and pointer).
constexpr qint64 smallestRowBytes = 8;
// Reading a table costs a few steps a row; a file asking for far more is not ours.
constexpr qint64 readStepsPerByte = 64;
// For example, a 1 MiB file gets 1000000 + 64 × 1048576, about 68 million steps.
constexpr qint64 readStepsAtLeast = 1000000;
// Rows written by one statement of a many-row insert: fewer statements to run, and within
// SQLite's oldest limit of 999 bound values for our widest table.
constexpr int rowsPerInsert = 64;

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString sqlType(FieldType type)
{
    switch (type) {
    case FieldType::AutoInc:
        // An INTEGER PRIMARY KEY column is SQLite's rowid, so binding NULL there makes SQLite give
        // the next key; bindRow relies on this.
        return QStringLiteral("INTEGER PRIMARY KEY");
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::Text:
    case FieldType::DateTime:
        return QStringLiteral("TEXT");
    }
    // Reached only for a value outside the enum's four cases.
    return QStringLiteral("TEXT");
}

QString asideName(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString candidate = path + QStringLiteral(".damaged-") + stamp;
    // A second file set aside in the same second becomes ".damaged-<stamp>-2", then "-3", and so
    // on.
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = path + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    return candidate;
}
} // namespace

TableFile::TableFile(DataSet &dataSet) : m_dataSet(dataSet) {}

TableFile::~TableFile()
{
    close();
}

QString TableFile::columnList() const
{
    QStringList names;
    // Only stored fields, in storedFields order; select, insert and the bound values all follow
    // this order.
    for (int field : m_dataSet.storedFields())
        names << quoted(m_dataSet.fields()[field].name);
    return names.join(QLatin1Char(','));
}

bool TableFile::setPragmas(const QString &schema)
{
    // A rollback journal keeps a closed table one self-contained file, and lets a transaction
    // over attached files commit them all or none; full syncs keep a committed row through a
    // power cut.
    return m_db->exec(QStringLiteral("PRAGMA \"%1\".journal_mode=DELETE").arg(schema)) &&
           m_db->exec(QStringLiteral("PRAGMA \"%1\".synchronous=FULL").arg(schema));
}

QString TableFile::table(const char *name) const
{
    // Names are qualified with the schema, so that after sharing, statements reach the attached
    // file.
    return quoted(m_schema) + QLatin1Char('.') + QLatin1String(name);
}

bool TableFile::createSchema()
{
    QStringList columns;
    for (int field : m_dataSet.storedFields()) {
        const FieldDef &def = m_dataSet.fields()[field];
        columns << quoted(def.name) + QLatin1Char(' ') + sqlType(def.type);
    }
    // The table name and a first nextAutoInc of 1 go into meta, and application_id and
    // user_version are what load checks first.
    return m_db->exec(QStringLiteral("BEGIN")) &&
           m_db->exec(QStringLiteral("CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT)")) &&
           m_db->exec(QStringLiteral("CREATE TABLE rows(%1)").arg(columns.join(QLatin1Char(',')))) &&
           m_db->exec(QStringLiteral("INSERT INTO meta VALUES('table', '%1'), ('nextAutoInc', '1')")
                         .arg(m_dataSet.name())) &&
           m_db->exec(QStringLiteral("PRAGMA application_id = %1").arg(applicationId)) &&
           m_db->exec(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion)) &&
           m_db->exec(QStringLiteral("COMMIT"));
}

// The number of rows as last closed, without walking the table; counted when unknown. A
// damaged count is held to what the file could hold, so it never sizes more than that.
qint64 TableFile::rowCountHint(qint64 fileSize)
{
    // For example, an 80000-byte file can hold at most 10000 rows, whatever meta says.
    const qint64 fileCanHold = fileSize / smallestRowBytes;
    SqliteStatement saved = m_db->prepare(QStringLiteral("SELECT value FROM meta WHERE key='rowCount'"));
    if (saved.step()) {
        bool isNumber = false;
        m_savedRowCount = saved.text(0).toLongLong(&isNumber);
        // -1 never matches a row count, so close() writes a correct count back.
        if (!isNumber)
            m_savedRowCount = -1;
        return std::min(std::max<qint64>(m_savedRowCount, 0), fileCanHold);
    }
    SqliteStatement count = m_db->prepare(QStringLiteral("SELECT count(*) FROM rows"));
    // Used only when meta has no rowCount entry.
    return count.step() ? std::min(count.integer(0), fileCanHold) : 0;
}

// The table's columns are exactly these names and types in this order, none hidden or
// computed, and only keyColumn (-1: none) is the primary key.
bool TableFile::hasColumns(const QString &table, const QList<std::pair<QString, QString>> &columns, int keyColumn)
{
    // table_xinfo also lists hidden and generated columns, which the checks below then reject.
    SqliteStatement info = m_db->prepare(QStringLiteral("PRAGMA table_xinfo(%1)").arg(quoted(table)));
    int column = 0;
    while (info.step()) {
        // cid, name, type, notnull, dflt_value, pk, hidden
        if (column >= columns.size() || info.text(1) != columns[column].first ||
            info.text(2).compare(columns[column].second, Qt::CaseInsensitive) != 0 ||
            (info.integer(5) != 0) != (column == keyColumn) || info.integer(6) != 0)
            return false;
        ++column;
    }
    // A table with fewer columns than expected, or an error while reading, fails as well.
    return !info.failed() && column == columns.size();
}

// Only a file laid out as we write it is read: plain tables with our columns, no views or
// triggers that a query of ours could run.
bool TableFile::hasOurSchema()
{
    SqliteStatement objects = m_db->prepare(QStringLiteral("SELECT type, name, sql FROM sqlite_master"));
    int tables = 0;
    while (objects.step()) {
        const QString type = objects.text(0);
        const QString name = objects.text(1);
        if (type == QLatin1String("table")) {
            // Requiring "CREATE TABLE" rules out virtual tables, whose SQL starts "CREATE VIRTUAL
            // TABLE".
            if ((name != QLatin1String("rows") && name != QLatin1String("meta")) ||
                !objects.text(2).startsWith(QLatin1String("CREATE TABLE")))
                return false;
            ++tables;
        } else if (type != QLatin1String("index")) {
            return false;
        }
    }
    if (objects.failed() || tables != 2)
        return false;
    QList<std::pair<QString, QString>> rowColumns;
    int keyColumn = -1;
    for (int field : m_dataSet.storedFields()) {
        const FieldDef &def = m_dataSet.fields()[field];
        if (field == m_dataSet.keyField())
            keyColumn = int(rowColumns.size());
        rowColumns.append({def.name, FieldIsText(def.type) ? QStringLiteral("TEXT") : QStringLiteral("INTEGER")});
    }
    // meta's key column, at index 0, must be its primary key.
    return hasColumns(QStringLiteral("meta"), {{"key", "TEXT"}, {"value", "TEXT"}}, 0) &&
           hasColumns(QStringLiteral("rows"), rowColumns, keyColumn);
}

// Reads the whole table; false when the file is not this table in a version we know.
bool TableFile::load()
{
    SqliteStatement header = m_db->prepare(QStringLiteral("PRAGMA application_id"));
    if (!header.step() || header.integer(0) != applicationId)
        return false;
    header = m_db->prepare(QStringLiteral("PRAGMA user_version"));
    if (!header.step() || header.integer(0) != schemaVersion || !hasOurSchema())
        return false;
    SqliteStatement meta = m_db->prepare(QStringLiteral("SELECT key, value FROM meta"));
    QString table;
    qint64 nextAutoInc = 1;
    while (meta.step()) {
        if (meta.text(0) == QLatin1String("table"))
            table = meta.text(1);
        else if (meta.text(0) == QLatin1String("nextAutoInc"))
            nextAutoInc = meta.text(1).toLongLong();
    }
    if (meta.failed() || table != m_dataSet.name())
        return false;

    const QVector<int> &stored = m_dataSet.storedFields();
    const int key = m_dataSet.keyField();
    QString sql = QStringLiteral("SELECT %1 FROM rows").arg(columnList());
    // Rows load in key order when there is a key.
    if (key >= 0)
        sql += QStringLiteral(" ORDER BY ") + quoted(m_dataSet.fields()[key].name);
    SqliteStatement select = m_db->prepare(sql);
    if (!select.isValid())
        return false;
    const qint64 rows = rowCountHint(QFileInfo(m_path).size());
    WarmUpHeap(size_t(rows * m_memoryPerRow));
    StoredColumns columns = m_dataSet.newColumns();
    // The hint is bounded by the file's size, so a damaged count cannot reserve more than the file
    // could hold.
    columns.reserve(size_t(rows));
    std::vector<bool> isText;
    for (int field : stored)
        isText.push_back(FieldIsText(m_dataSet.fields()[field].type));
    while (select.step()) {
        // Column i of the select fills field i of the columns, both in storedFields order.
        for (int i = 0; i < int(isText.size()); ++i) {
            if (isText[size_t(i)]) {
                const QByteArrayView utf8 = select.utf8(i); // no bytes at all for a null
                utf8.isNull() ? columns.appendNull(i) : columns.appendUtf8(i, utf8);
            } else {
                // A null reads as 0: only then is its type asked.
                const qint64 number = select.integer(i);
                // sqlite3_column_int64 reads NULL as 0, so the extra type check is needed only for
                // 0; a real 0 is stored as 0.
                number == 0 && select.isNull(i) ? columns.appendNull(i) : columns.appendInteger(i, number);
            }
        }
    }
    // Running over the step budget shows up here as a failed step.
    if (select.failed())
        return false;
    // The data set is opened only after the whole table has been read.
    m_dataSet.open(std::move(columns), nextAutoInc);
    return true;
}

// Nothing is written to the file until it has read as ours.
bool TableFile::loadWithinLimits()
{
    m_db->limitSteps(readStepsAtLeast + readStepsPerByte * QFileInfo(m_path).size());
    const bool loaded = load();
    // The budget is lifted whether the load worked or not, so later writes are not limited.
    m_db->limitSteps(0);
    return loaded;
}

bool TableFile::prepareStatements()
{
    const QVector<int> &stored = m_dataSet.storedFields();
    QStringList marks;
    QStringList sets;
    QString keyName;
    for (int i = 0; i < stored.size(); ++i) {
        marks << QStringLiteral("?");
        const QString name = quoted(m_dataSet.fields()[stored[i]].name);
        if (stored[i] == m_dataSet.keyField())
            keyName = name;
        else
            sets << name + QStringLiteral("=?");
    }
    // For example, three stored fields give "(?,?,?)".
    const QString oneRow = QLatin1Char('(') + marks.join(',') + QLatin1Char(')');
    const QString rows = table("rows");
    m_insert = m_db->prepare(QStringLiteral("INSERT INTO %1(%2) VALUES%3").arg(rows, columnList(), oneRow));
    QStringList manyRows;
    for (int row = 0; row < rowsPerInsert; ++row)
        manyRows << oneRow;
    // Without it, many rows are written one by one.
    m_insertMany = m_db->prepare(
        QStringLiteral("INSERT INTO %1(%2) VALUES%3").arg(rows, columnList(), manyRows.join(',')));
    m_sequence = m_db->prepare(QStringLiteral("UPDATE %1 SET value=? WHERE key='nextAutoInc'").arg(table("meta")));
    m_keyColumn = -1;
    // m_keyColumn is the key's position among the stored columns, which is where bindRow and
    // keptKey look.
    for (int i = 0; i < stored.size(); ++i) {
        if (stored[i] == m_dataSet.keyField())
            m_keyColumn = i;
    }
    if (!keyName.isEmpty()) {
        m_largestKey = m_db->prepare(QStringLiteral("SELECT max(%1) FROM %2").arg(keyName, rows));
        // Non-key columns are set in stored order and the key goes last, the order updateRow binds
        // in.
        m_update = m_db->prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3=?").arg(rows, sets.join(','), keyName));
        m_delete = m_db->prepare(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(rows, keyName));
    }
    // m_insertMany and m_largestKey are optional: without them, rows are written one at a time and
    // no key is left for SQLite to give.
    return m_insert.isValid() && m_sequence.isValid() && (keyName.isEmpty() || (m_update.isValid() && m_delete.isValid()));
}

TableFile::OpenResult TableFile::open(const QString &path)
{
    close();
    // Each open starts a new connection; the old one was released by close().
    m_db = std::make_shared<SqliteDatabase>();
    m_path = path;
    m_keptAside.clear();
    m_savedRowCount = -1;
    QDir().mkpath(QFileInfo(path).absolutePath());
    OpenResult result = OpenResult::Opened;
    if (!QFileInfo::exists(path)) {
        result = OpenResult::Created;
    } else if (m_db->open(path, false) && loadWithinLimits() && setPragmas() && prepareStatements()) {
        return OpenResult::Opened;
    } else {
        m_db->close();
        m_keptAside = asideName(path);
        // If it cannot be moved aside, nothing is created over it, and the data set is opened
        // empty.
        if (!QFile::rename(path, m_keptAside)) {
            m_keptAside.clear();
            m_dataSet.open(m_dataSet.newColumns(), 1);
            return OpenResult::Failed;
        }
        result = OpenResult::ReplacedDamaged;
    }
    if (!m_db->open(path, true) || !setPragmas() || !createSchema() ||
        !prepareStatements()) {
        m_db->close();
        m_dataSet.open(m_dataSet.newColumns(), 1);
        return OpenResult::Failed;
    }
    // A new file starts with no rows and next key 1.
    m_dataSet.open(m_dataSet.newColumns(), 1);
    return result;
}

void TableFile::close()
{
    // Ending every bulk level commits it and writes any pending nextAutoInc.
    while (m_bulk > 0)
        endBulk();
    // The count is written only when it differs from the one loaded; it is -1 after creating a
    // file, so it is always written then.
    if (isOpen() && m_dataSet.isActive() && m_dataSet.totalRowCount() != m_savedRowCount)
        m_db->exec(QStringLiteral("INSERT OR REPLACE INTO %1 VALUES('rowCount', '%2')")
                       .arg(table("meta"))
                       .arg(m_dataSet.totalRowCount()));
    // The statements are finalized before this table lets go of the connection.
    m_insert = SqliteStatement();
    m_insertMany = SqliteStatement();
    m_update = SqliteStatement();
    m_delete = SqliteStatement();
    m_sequence = SqliteStatement();
    m_largestKey = SqliteStatement();
    // A connection shared with another table closes when the last of them lets go of it.
    if (isOpen() && m_schema != QLatin1String("main"))
        m_db->detach(m_schema);
    m_db.reset();
    m_schema = QStringLiteral("main");
}

bool TableFile::shareConnectionOf(TableFile &owner, const QString &schema)
{
    // It refuses while any transaction or bulk is open, or when either table already uses an
    // attached schema.
    if (!isOpen() || !owner.isOpen() || m_bulk > 0 || m_db->inTransaction() || owner.m_db->inTransaction() ||
        m_schema != QLatin1String("main") || owner.m_schema != QLatin1String("main"))
        return false;
    const std::shared_ptr<SqliteDatabase> shared = owner.m_db;
    if (!shared->attach(m_path, schema))
        return false;
    // The table's own connection is kept until the new statements are known to work.
    std::shared_ptr<SqliteDatabase> own = std::exchange(m_db, shared);
    m_schema = schema;
    if (setPragmas(schema) && prepareStatements())
        return true; // the own connection closes as it goes, its statements replaced
    m_db = std::move(own);
    // On failure, the table returns to its own connection under "main" and prepares its statements
    // there again.
    m_schema = QStringLiteral("main");
    prepareStatements();
    shared->detach(schema);
    return false;
}

bool TableFile::deleteRows(const std::vector<qint64> &keys)
{
    // All deletions form one transaction, or join the bulk transaction that is already open.
    if (!isOpen() || !m_delete.isValid() || !m_db->beginTransaction())
        return false;
    bool ok = true;
    for (size_t at = 0; ok && at < keys.size(); ++at) {
        m_delete.bind(1, keys[at]);
        ok = m_delete.run();
    }
    if (!ok)
        m_db->exec(QStringLiteral("ROLLBACK"));
    return m_db->endTransaction() && ok;
}

void TableFile::beginBulk()
{
    // Only the first level begins a transaction.
    if (m_bulk++ == 0 && isOpen())
        m_db->beginTransaction();
}

void TableFile::endBulk()
{
    if (m_bulk == 0 || --m_bulk > 0 || !isOpen())
        return;
    // nextAutoInc is written once, with the largest value seen during the bulk.
    if (m_pendingSequence > 0) {
        m_sequence.bind(1, QString::number(m_pendingSequence));
        m_sequence.run();
        m_pendingSequence = 0;
    }
    m_db->endTransaction();
}

bool TableFile::write(SqliteStatement &statement, const QVector<QVariant> &values, qint64 nextAutoInc)
{
    if (!isOpen() || !statement.isValid())
        return false;
    // Inside a transaction of either table sharing the connection, the write joins it.
    const bool own = !m_db->inTransaction();
    if (own && !m_db->exec(QStringLiteral("BEGIN")))
        return false;
    for (int i = 0; i < values.size(); ++i)
        statement.bind(i + 1, values[i]);
    bool ok = statement.run();
    if (ok && nextAutoInc > 0 && m_bulk > 0) {
        // Inside a bulk, the sequence update waits for endBulk, keeping the largest value.
        m_pendingSequence = std::max(m_pendingSequence, nextAutoInc);
    } else if (ok && nextAutoInc > 0) {
        m_sequence.bind(1, QString::number(nextAutoInc));
        ok = m_sequence.run();
    }
    if (own)
        ok = m_db->exec(ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")) && ok;
    return ok;
}

bool TableFile::insertRow(const QVector<QVariant> &stored, qint64 nextAutoInc)
{
    return write(m_insert, stored, nextAutoInc);
}

bool TableFile::insertRows(std::span<const StoredCell> cells, int fieldCount, qint64 nextAutoInc)
{
    const auto width = size_t(fieldCount);
    // One row, or none, goes through DataSetStorage::insertRows.
    if (cells.size() < 2 * width)
        return cells.empty() || DataSetStorage::insertRows(cells, fieldCount, nextAutoInc);
    // A savepoint nests inside a transaction that is already open, or starts one of its own, which
    // RELEASE then commits.
    if (!isOpen() || !m_insert.isValid() || !m_db->exec(QStringLiteral("SAVEPOINT insertRows")))
        return false;
    // The largest key is read once; bindRow then tracks it as rows are bound.
    std::optional<qint64> largestKey = largestStoredKey();
    bool ok = true;
    size_t at = 0;
    const size_t statementCells = width * rowsPerInsert;
    // For example, with 150 rows, two statements take 64 rows each and the remaining 22 are
    // inserted one by one.
    for (; ok && m_insertMany.isValid() && cells.size() - at >= statementCells; at += statementCells) {
        int index = 1;
        for (size_t row = at; row < at + statementCells; row += width)
            index = bindRow(m_insertMany, index, cells.subspan(row, width), largestKey);
        // lastInsertId holds the rowid of the last row a statement inserted, so only the batch's
        // last row is checked.
        ok = m_insertMany.run() && keptKey(cells.subspan(at + statementCells - width, width));
    }
    for (; ok && at < cells.size(); at += width) {
        bindRow(m_insert, 1, cells.subspan(at, width), largestKey);
        ok = m_insert.run() && keptKey(cells.subspan(at, width));
    }
    if (ok && nextAutoInc > 0 && m_bulk > 0) {
        m_pendingSequence = std::max(m_pendingSequence, nextAutoInc);
    } else if (ok && nextAutoInc > 0) {
        m_sequence.bind(1, QString::number(nextAutoInc));
        ok = m_sequence.run();
    }
    // Only this call's rows are undone; RELEASE then ends the savepoint.
    if (!ok)
        m_db->exec(QStringLiteral("ROLLBACK TO insertRows"));
    return m_db->exec(QStringLiteral("RELEASE insertRows")) && ok;
}

std::optional<qint64> TableFile::largestStoredKey()
{
    if (m_keyColumn < 0 || !m_largestKey.isValid())
        return std::nullopt;
    // max() always returns one row; on an empty table it is NULL, which reads as 0, so a first key
    // of 1 is left to SQLite.
    const bool found = m_largestKey.step();
    const std::optional<qint64> largest
        = !found || m_largestKey.failed() ? std::nullopt : std::optional<qint64>(m_largestKey.integer(0));
    // Resetting leaves the statement ready for the next insertRows.
    m_largestKey.reset();
    return largest;
}

// Binds the cells of a row from index on; returns the index after them. A key one past the
// largest in the table is left for SQLite to give, which spares it a search of the table for
// every row.
int TableFile::bindRow(SqliteStatement &statement, int index, std::span<const StoredCell> row,
    std::optional<qint64> &largestKey) const
{
    for (size_t column = 0; column < row.size(); ++column, ++index) {
        const StoredCell &cell = row[column];
        if (int(column) == m_keyColumn && largestKey && cell.kind == StoredCell::Kind::Integer) {
            const qint64 key = cell.number;
            // The guard keeps largest + 1 from overflowing. For example, with a largest key of 41,
            // key 42 binds NULL and SQLite gives 42, while key 50 is bound as 50 and becomes the
            // largest.
            if (*largestKey < std::numeric_limits<qint64>::max() && key == *largestKey + 1)
                statement.bindNull(index);
            else
                statement.bindInteger(index, key);
            largestKey = std::max(*largestKey, key);
            continue;
        }
        switch (cell.kind) {
        case StoredCell::Kind::Null: statement.bindNull(index); break;
        case StoredCell::Kind::Integer: statement.bindInteger(index, cell.number); break;
        case StoredCell::Kind::Text: statement.bindText(index, cell.text); break;
        }
    }
    return index;
}

// The row just written got the key it holds.
bool TableFile::keptKey(std::span<const StoredCell> row) const
{
    // This confirms that a key left for SQLite came out as the row's own key; without a key column
    // it is always true.
    return m_keyColumn < 0 || m_db->lastInsertId() == row[size_t(m_keyColumn)].number;
}

bool TableFile::updateRow(const QVector<QVariant> &stored)
{
    QVector<QVariant> values;
    QVariant key;
    for (int i = 0; i < stored.size(); ++i) {
        if (m_dataSet.storedFields()[i] == m_dataSet.keyField())
            key = stored[i];
        else
            values << stored[i];
    }
    // The key is bound last, for the WHERE of m_update.
    values << key;
    return write(m_update, values, 0);
}

bool TableFile::deleteRow(qint64 key)
{
    return write(m_delete, {key}, 0);
}
