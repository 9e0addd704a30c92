#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class SqliteStatement;

// One open SQLite file. Closed when the object goes.
class SqliteDatabase
{
public:
    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    // Opens (or creates, when create is true) the file; false with errorText() on failure.
    bool open(const QString &path, bool create);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    bool exec(const QString &sql);
    // Opens another file on this connection under schema, so one transaction covers both: in
    // rollback-journal mode a commit is then atomic across the files.
    bool attach(const QString &path, const QString &schema);
    bool detach(const QString &schema);
    // Transactions may nest: only the outermost begin and end reach the file.
    bool beginTransaction();
    bool endTransaction();
    bool inTransaction() const { return m_transactions > 0; }
    SqliteStatement prepare(const QString &sql);
    qint64 lastInsertId() const;
    QString errorText() const;
    // Writes a consistent copy of the open database (or of the attached one under schema) to path
    // through SQLite's online backup, under a temporary name first, so an older file there is
    // replaced only by a whole copy.
    bool backupTo(const QString &path, QString *error = nullptr, const QString &schema = QStringLiteral("main")) const;

    // Interrupts any statement once this many more virtual machine steps have run in all;
    // 0 lifts the limit. Bounds the work a foreign file can ask for.
    void limitSteps(qint64 steps);

private:
    static int countSteps(void *self);

    sqlite3 *m_db = nullptr;
    QString m_openError;
    qint64 m_stepsLeft = 0;
    int m_transactions = 0;
};

// A prepared statement; bind by 1-based index, step, read columns by 0-based index.
class SqliteStatement
{
public:
    SqliteStatement() = default;
    explicit SqliteStatement(sqlite3_stmt *statement);
    SqliteStatement(SqliteStatement &&) noexcept;
    SqliteStatement &operator=(SqliteStatement &&) noexcept;
    ~SqliteStatement();

    bool isValid() const { return m_statement != nullptr; }
    void bind(int index, const QVariant &value);
    void bindNull(int index);
    void bindInteger(int index, qint64 value);
    // The text's UTF-8 is kept with the statement until this index is bound again.
    void bindText(int index, QStringView text);
    // True while a row is available; false at the end or on an error (see failed()).
    bool step();
    bool failed() const { return m_failed; }
    // Runs a statement that returns no rows; resets it for the next use.
    bool run();
    void reset();

    int columnCount() const;
    qint64 integer(int column) const;
    QString text(int column) const;
    // The column's UTF-8 bytes, valid until the next step.
    QByteArrayView utf8(int column) const;
    bool isNull(int column) const;

private:
    sqlite3_stmt *m_statement = nullptr;
    bool m_failed = false;
    // UTF-8 of text into out, which has room for 3 bytes a UTF-16 unit; its length.
    static qsizetype encodeUtf8(QStringView text, char *out);

    // The UTF-8 of each bound text, kept until the next bind so SQLite need not copy it.
    std::vector<std::vector<char>> m_texts;
};
