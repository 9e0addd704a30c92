#pragma once

#include "data_set.h"
#include "sqlite_database.h"

#include <QString>
#include <memory>
#include <optional>

// Keeps a DataSet in an SQLite file: loads it on open and writes every post and delete at once.
// A file that cannot be read as this table is put aside under a new name, never overwritten.
class TableFile final : public DataSetStorage
{
public:
    enum class OpenResult { Opened, Created, ReplacedDamaged, Failed };

    explicit TableFile(DataSet &dataSet);
    ~TableFile() override;

    // Opens the data set from the file, creating an empty table when the file is missing.
    OpenResult open(const QString &path);
    // Where a damaged file was put aside by the last open (empty when none was).
    const QString &keptAsidePath() const { return m_keptAside; }
    const QString &path() const { return m_path; }
    void close();
    bool isOpen() const { return m_db && m_db->isOpen(); }
    // A consistent copy of the open table's file at path (see SqliteDatabase::backupTo).
    bool backupTo(const QString &path, QString *error = nullptr) const
    {
        return isOpen() && m_db->backupTo(path, error, m_schema);
    }
    // From now on this table is written through owner's connection, its file attached there
    // under schema, so that a transaction covering both tables commits both or neither. Both
    // must be open, with no transaction running. False when the file could not be attached:
    // the table then keeps its own connection.
    bool shareConnectionOf(TableFile &owner, const QString &schema);
    // Deletes the rows of these keys from the file in one transaction, the data set untouched
    // (for repairs made before the table is opened again).
    bool deleteRows(const std::vector<qint64> &keys);

    // Heap memory a loaded row is expected to take, with whatever its owner builds over it;
    // that much is mapped in before a large table loads.
    void setMemoryPerRow(qint64 bytes) { m_memoryPerRow = bytes; }

    // Bulk work: writes between begin and end share one transaction (calls may nest).
    void beginBulk();
    void endBulk();

    bool insertRow(const QVector<QVariant> &stored, qint64 nextAutoInc) override;
    // Many rows in one statement each few dozen rows, inside a savepoint: all or none.
    bool insertRows(std::span<const StoredCell> cells, int fieldCount, qint64 nextAutoInc) override;
    bool updateRow(const QVector<QVariant> &stored) override;
    bool deleteRow(qint64 key) override;
    qint64 memoryPerRow() const override { return m_memoryPerRow; }

    static constexpr int schemaVersion = 1;

private:
    bool setPragmas(const QString &schema = QStringLiteral("main"));
    QString table(const char *name) const;
    bool createSchema();
    bool loadWithinLimits();
    bool load();
    bool hasOurSchema();
    bool hasColumns(const QString &table, const QList<std::pair<QString, QString>> &columns, int keyColumn);
    qint64 rowCountHint(qint64 fileSize);
    bool prepareStatements();
    bool write(SqliteStatement &statement, const QVector<QVariant> &values, qint64 nextAutoInc);
    QString columnList() const;
    // The largest key in the table; 0 when it is empty, none when it cannot be read.
    std::optional<qint64> largestStoredKey();
    int bindRow(SqliteStatement &statement, int index, std::span<const StoredCell> row,
        std::optional<qint64> &largestKey) const;
    bool keptKey(std::span<const StoredCell> row) const;

    DataSet &m_dataSet;
    // Shared with another table once attached to its connection.
    std::shared_ptr<SqliteDatabase> m_db;
    QString m_schema = QStringLiteral("main");
    QString m_path;
    QString m_keptAside;
    SqliteStatement m_insert;
    SqliteStatement m_insertMany; // rowsPerInsert rows at once
    SqliteStatement m_update;
    SqliteStatement m_delete;
    SqliteStatement m_sequence;
    SqliteStatement m_largestKey;
    int m_keyColumn = -1; // the key's place among the stored fields; -1: no key
    int m_bulk = 0;
    qint64 m_pendingSequence = 0; // written once when a bulk transaction ends
    qint64 m_memoryPerRow = 0;
    qint64 m_savedRowCount = -1; // as the file says; written again at close when it changed
};
