#include "table_file.h"

#include "heap_warm_up.h"
#include "text_interner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {
constexpr int applicationId = 0x53444c58; // marks our table files

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString sqlType(FieldType type)
{
    switch (type) {
    case FieldType::AutoInc:
        return QStringLiteral("INTEGER PRIMARY KEY");
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::Text:
    case FieldType::DateTime:
        return QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

QString asideName(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString candidate = path + QStringLiteral(".damaged-") + stamp;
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
    for (int field : m_dataSet.storedFields())
        names << quoted(m_dataSet.fields()[field].name);
    return names.join(QLatin1Char(','));
}

bool TableFile::setPragmas()
{
    // A rollback journal keeps a closed table one self-contained file; full syncs keep a
    // committed row through a power cut.
    return m_db.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) && m_db.exec(QStringLiteral("PRAGMA synchronous=FULL"));
}

bool TableFile::createSchema()
{
    QStringList columns;
    for (int field : m_dataSet.storedFields()) {
        const FieldDef &def = m_dataSet.fields()[field];
        columns << quoted(def.name) + QLatin1Char(' ') + sqlType(def.type);
    }
    return m_db.exec(QStringLiteral("BEGIN")) &&
           m_db.exec(QStringLiteral("CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT)")) &&
           m_db.exec(QStringLiteral("CREATE TABLE rows(%1)").arg(columns.join(QLatin1Char(',')))) &&
           m_db.exec(QStringLiteral("INSERT INTO meta VALUES('table', '%1'), ('nextAutoInc', '1')")
                         .arg(m_dataSet.name())) &&
           m_db.exec(QStringLiteral("PRAGMA application_id = %1").arg(applicationId)) &&
           m_db.exec(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion)) &&
           m_db.exec(QStringLiteral("COMMIT"));
}

// The number of rows as last closed, without walking the table (never above the highest row
// number, which a damaged count could pass); counted when unknown.
qint64 TableFile::rowCountHint()
{
    SqliteStatement saved = m_db.prepare(QStringLiteral("SELECT value FROM meta WHERE key='rowCount'"));
    SqliteStatement highest = m_db.prepare(QStringLiteral("SELECT max(rowid) FROM rows"));
    if (saved.step() && highest.step()) {
        bool isNumber = false;
        m_savedRowCount = saved.text(0).toLongLong(&isNumber);
        if (!isNumber)
            m_savedRowCount = -1;
        return std::clamp<qint64>(m_savedRowCount, 0, highest.integer(0));
    }
    SqliteStatement count = m_db.prepare(QStringLiteral("SELECT count(*) FROM rows"));
    return count.step() ? count.integer(0) : 0;
}

// Reads the whole table; false when the file is not this table in a version we know.
bool TableFile::load()
{
    SqliteStatement header = m_db.prepare(QStringLiteral("PRAGMA application_id"));
    if (!header.step() || header.integer(0) != applicationId)
        return false;
    header = m_db.prepare(QStringLiteral("PRAGMA user_version"));
    if (!header.step() || header.integer(0) != schemaVersion)
        return false;
    SqliteStatement meta = m_db.prepare(QStringLiteral("SELECT key, value FROM meta"));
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
    if (key >= 0)
        sql += QStringLiteral(" ORDER BY ") + quoted(m_dataSet.fields()[key].name);
    SqliteStatement select = m_db.prepare(sql);
    if (!select.isValid())
        return false;
    std::vector<TextInterner> texts(size_t(stored.size()));
    const qint64 rows = rowCountHint();
    WarmUpHeap(size_t(rows * m_memoryPerRow));
    StoredColumns columns = m_dataSet.newColumns();
    columns.reserve(size_t(rows));
    while (select.step()) {
        for (int i = 0; i < stored.size(); ++i) {
            switch (m_dataSet.fields()[stored[i]].type) {
            case FieldType::AutoInc:
            case FieldType::Integer:
                select.isNull(i) ? columns.appendNull(i) : columns.appendInteger(i, select.integer(i));
                break;
            case FieldType::Text:
            case FieldType::DateTime: {
                const QByteArrayView utf8 = select.utf8(i); // no bytes at all for a null
                utf8.isNull() ? columns.appendNull(i) : columns.appendText(i, texts[size_t(i)].text(utf8));
                break;
            }
            }
        }
    }
    if (select.failed())
        return false;
    m_dataSet.open(std::move(columns), nextAutoInc);
    return true;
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
    m_insert = m_db.prepare(QStringLiteral("INSERT INTO rows(%1) VALUES(%2)").arg(columnList(), marks.join(',')));
    m_sequence = m_db.prepare(QStringLiteral("UPDATE meta SET value=? WHERE key='nextAutoInc'"));
    if (!keyName.isEmpty()) {
        m_update = m_db.prepare(QStringLiteral("UPDATE rows SET %1 WHERE %2=?").arg(sets.join(','), keyName));
        m_delete = m_db.prepare(QStringLiteral("DELETE FROM rows WHERE %1=?").arg(keyName));
    }
    return m_insert.isValid() && m_sequence.isValid() && (keyName.isEmpty() || (m_update.isValid() && m_delete.isValid()));
}

TableFile::OpenResult TableFile::open(const QString &path)
{
    close();
    m_path = path;
    m_keptAside.clear();
    m_savedRowCount = -1;
    QDir().mkpath(QFileInfo(path).absolutePath());
    OpenResult result = OpenResult::Opened;
    if (!QFileInfo::exists(path)) {
        result = OpenResult::Created;
    } else if (m_db.open(path, false) && setPragmas() && load() &&
               prepareStatements()) {
        return OpenResult::Opened;
    } else {
        m_db.close();
        m_keptAside = asideName(path);
        if (!QFile::rename(path, m_keptAside)) {
            m_keptAside.clear();
            m_dataSet.open(m_dataSet.newColumns(), 1);
            return OpenResult::Failed;
        }
        result = OpenResult::ReplacedDamaged;
    }
    if (!m_db.open(path, true) || !setPragmas() || !createSchema() ||
        !prepareStatements()) {
        m_db.close();
        m_dataSet.open(m_dataSet.newColumns(), 1);
        return OpenResult::Failed;
    }
    m_dataSet.open(m_dataSet.newColumns(), 1);
    return result;
}

void TableFile::close()
{
    while (m_bulk > 0)
        endBulk();
    if (m_db.isOpen() && m_dataSet.isActive() && m_dataSet.totalRowCount() != m_savedRowCount)
        m_db.exec(QStringLiteral("INSERT OR REPLACE INTO meta VALUES('rowCount', '%1')").arg(m_dataSet.totalRowCount()));
    m_insert = SqliteStatement();
    m_update = SqliteStatement();
    m_delete = SqliteStatement();
    m_sequence = SqliteStatement();
    m_db.close();
}

void TableFile::beginBulk()
{
    if (m_bulk++ == 0)
        m_db.exec(QStringLiteral("BEGIN"));
}

void TableFile::endBulk()
{
    if (m_bulk == 0 || --m_bulk > 0)
        return;
    if (m_pendingSequence > 0) {
        m_sequence.bind(1, QString::number(m_pendingSequence));
        m_sequence.run();
        m_pendingSequence = 0;
    }
    m_db.exec(QStringLiteral("COMMIT"));
}

bool TableFile::write(SqliteStatement &statement, const QVector<QVariant> &values, qint64 nextAutoInc)
{
    if (!m_db.isOpen() || !statement.isValid())
        return false;
    const bool own = m_bulk == 0;
    if (own && !m_db.exec(QStringLiteral("BEGIN")))
        return false;
    for (int i = 0; i < values.size(); ++i)
        statement.bind(i + 1, values[i]);
    bool ok = statement.run();
    if (ok && nextAutoInc > 0 && !own) {
        m_pendingSequence = std::max(m_pendingSequence, nextAutoInc);
    } else if (ok && nextAutoInc > 0) {
        m_sequence.bind(1, QString::number(nextAutoInc));
        ok = m_sequence.run();
    }
    if (own)
        ok = m_db.exec(ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")) && ok;
    return ok;
}

bool TableFile::insertRow(const QVector<QVariant> &stored, qint64 nextAutoInc)
{
    return write(m_insert, stored, nextAutoInc);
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
    values << key;
    return write(m_update, values, 0);
}

bool TableFile::deleteRow(qint64 key)
{
    return write(m_delete, {key}, 0);
}
