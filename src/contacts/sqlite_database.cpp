/*
 * Wraps one SQLite connection and the statements prepared on it. SqliteDatabase opens a file, runs
 * SQL and counts nested transactions so that only the outermost begin and end reach SQLite. It
 * also caps virtual-machine work through a progress handler and copies a database out through the
 * online backup API. prepare hands back a SqliteStatement that owns its sqlite3_stmt and finalizes
 * it when destroyed or assigned over. Texts bound to a statement are encoded into buffers the
 * statement keeps, so SQLite can read them in place without copying.
 */
#include "sqlite_database.h"

#include <QFile>
#include <QStringEncoder>

#include <algorithm>
#include <filesystem>
#include <sqlite3.h>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

SqliteDatabase::~SqliteDatabase()
{
    close();
}

bool SqliteDatabase::open(const QString &path, bool create)
{
    // Reopening first releases any earlier handle and resets the transaction depth, so no handle
    // is leaked.
    close();
    // A connection stays on the thread that opened it, so SQLite's own locking is not needed.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    // Except when memory runs out, sqlite3_open_v2 sets m_db even on failure, so the handle can
    // still report why the open failed.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The message is taken before close(), because once m_db is null errorText() returns
        // m_openError.
        m_openError = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        close();
        return false;
    }
    // A file locked by another connection is retried for up to 2000 ms before a statement fails
    // with SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 2000);
    return true;
}

void SqliteDatabase::close()
{
    m_transactions = 0;
    if (m_db) {
        // If statements on it are still alive, sqlite3_close_v2 defers the real close until the
        // last one is finalized, so a SqliteStatement may outlive close().
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool SqliteDatabase::exec(const QString &sql)
{
    if (!m_db)
        return false;
    return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SqliteDatabase::attach(const QString &path, const QString &schema)
{
    // The schema name is spliced in as a quoted identifier, while the path is bound as a
    // parameter; on a closed connection the statement is invalid and run() returns false.
    SqliteStatement statement = prepare(QStringLiteral("ATTACH DATABASE ? AS \"%1\"").arg(schema));
    statement.bind(1, path);
    return statement.run();
}

bool SqliteDatabase::detach(const QString &schema)
{
    return exec(QStringLiteral("DETACH DATABASE \"%1\"").arg(schema));
}

bool SqliteDatabase::beginTransaction()
{
    // An inner begin only deepens the count: begin, begin, end leaves the count at 1 and sends
    // nothing to SQLite.
    if (m_transactions > 0) {
        ++m_transactions;
        return true;
    }
    if (!exec(QStringLiteral("BEGIN")))
        return false;
    m_transactions = 1;
    return true;
}

bool SqliteDatabase::endTransaction()
{
    // This covers both an end with no begin and the end of an inner level; the result then only
    // says whether the connection is open.
    if (m_transactions == 0 || --m_transactions > 0)
        return m_db != nullptr;
    if (exec(QStringLiteral("COMMIT")))
        return true;
    // A commit that could not finish must not leave later writes in a transaction never ended.
    if (!sqlite3_get_autocommit(m_db))
        exec(QStringLiteral("ROLLBACK"));
    // The count has already dropped to 0 here, so the next begin starts a fresh transaction.
    return false;
}

SqliteStatement SqliteDatabase::prepare(const QString &sql)
{
    sqlite3_stmt *statement = nullptr;
    if (m_db)
        sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr);
    return SqliteStatement(statement);
}

qint64 SqliteDatabase::lastInsertId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

namespace {
// SQLite calls the progress handler once for each 1000 virtual-machine instructions.
constexpr int stepsPerCall = 1000;
}

void SqliteDatabase::limitSteps(qint64 steps)
{
    if (!m_db)
        return;
    // For example, limitSteps(5000) leaves 4000, 3000, 2000, 1000 and 0 after the first five
    // calls, then -1000 on the sixth, which interrupts. The budget is spent across all statements
    // until it is lifted.
    m_stepsLeft = steps;
    if (steps > 0)
        sqlite3_progress_handler(m_db, stepsPerCall, &SqliteDatabase::countSteps, this);
    else
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

int SqliteDatabase::countSteps(void *self)
{
    auto *db = static_cast<SqliteDatabase *>(self);
    db->m_stepsLeft -= stepsPerCall;
    // A nonzero return makes SQLite abandon the running statement with SQLITE_INTERRUPT, which
    // step() records as failed.
    return db->m_stepsLeft < 0 ? 1 : 0;
}

QString SqliteDatabase::errorText() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : m_openError;
}

bool SqliteDatabase::backupTo(const QString &path, QString *error, const QString &schema) const
{
    if (!m_db) {
        if (error)
            *error = QStringLiteral("not open");
        return false;
    }
    const QString part = path + QStringLiteral(".part");
    // A leftover .part file from an earlier attempt is removed so the backup starts from an empty
    // file.
    QFile::remove(part);
    sqlite3 *target = nullptr;
    int rc = sqlite3_open_v2(
        part.toUtf8().constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup *backup = sqlite3_backup_init(target, "main", m_db, schema.toUtf8().constData());
        // Passing -1 copies every page in one step, and success is SQLITE_DONE; if init failed,
        // the error is read from the target.
        rc = backup ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(target);
        // An error from finish replaces the result only when the copy itself had succeeded.
        if (backup && sqlite3_backup_finish(backup) != SQLITE_OK && rc == SQLITE_DONE)
            rc = sqlite3_errcode(target);
    }
    QString failure;
    if (rc != SQLITE_DONE)
        failure = target ? QString::fromUtf8(sqlite3_errmsg(target)) : QStringLiteral("out of memory");
    sqlite3_close_v2(target);
    std::error_code renameError;
    if (failure.isEmpty()) {
        // A journal left beside an older copy would be taken for the new file's and roll it back.
        QFile::remove(path + QStringLiteral("-journal"));
        // std::filesystem::rename replaces an existing file at path. On failure the older file
        // stays where it is and the .part copy is removed further down.
        std::filesystem::rename(part.toStdU16String(), path.toStdU16String(), renameError);
    }
    if (failure.isEmpty() && !renameError)
        return true;
    QFile::remove(part);
    if (error)
        *error = failure.isEmpty() ? QString::fromStdString(renameError.message()) : failure;
    return false;
}

SqliteStatement::SqliteStatement(sqlite3_stmt *statement) : m_statement(statement) {}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr))
    , m_failed(other.m_failed)
    , m_texts(std::move(other.m_texts))
{
}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    // Without this guard, a self-move would finalize the statement and then take back the same
    // pointer.
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_failed = other.m_failed;
        m_texts = std::move(other.m_texts);
    }
    return *this;
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

void SqliteStatement::bind(int index, const QVariant &value)
{
    // Only Int and LongLong values are bound as integers; any other type, including double or
    // bool, is bound as its toString() text.
    if (value.isNull() || !value.isValid())
        bindNull(index);
    else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
        bindInteger(index, value.toLongLong());
    else
        bindText(index, value.toString());
}

void SqliteStatement::bindNull(int index)
{
    if (m_statement)
        sqlite3_bind_null(m_statement, index);
}

void SqliteStatement::bindInteger(int index, qint64 value)
{
    if (m_statement)
        sqlite3_bind_int64(m_statement, index, value);
}

void SqliteStatement::bindText(int index, QStringView text)
{
    // An index below 1 would wrap the size_t buffer index, and SQLite parameters start at 1.
    if (!m_statement || index < 1)
        return;
    // The buffer list grows to hold this index, and the buffers of lower indexes are kept.
    if (m_texts.size() < size_t(index))
        m_texts.resize(size_t(index));
    // Written into the buffer this index had before, which spares an allocation a value.
    std::vector<char> &utf8 = m_texts[size_t(index - 1)];
    // Never empty: a null pointer would bind a null instead of an empty text.
    const size_t room = std::max<size_t>(1, size_t(text.size()) * 3);
    // Buffers only grow, so rebinding a shorter text reuses the allocation.
    if (utf8.size() < room)
        utf8.resize(room);
    const qsizetype length = encodeUtf8(text, utf8.data());
    // With SQLITE_STATIC, SQLite reads this buffer directly until the index is bound again. Only a
    // later bindText of the same index resizes it, and that call also rebinds.
    sqlite3_bind_text(m_statement, index, utf8.data(), int(length), SQLITE_STATIC);
}

namespace {
// Writes the ASCII units that start text as bytes at out; how many there were.
qsizetype narrowAsciiStart(QStringView text, char *out)
{
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // Every unit of 0x80 or above has a bit in common with 0xFF80.
    const __m128i nonAscii = _mm_set1_epi16(short(0xFF80));
    for (; i + 8 <= size; i += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i));
        // The compare yields 0xFFFF for each unit whose high bits are clear, so the 16-bit move
        // mask is 0xFFFF only when all eight units are ASCII.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(eight, nonAscii), _mm_setzero_si128())) != 0xFFFF)
            break;
        // All eight units are below 0x80, so the saturating pack copies them exactly; the low 8
        // bytes hold them.
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(eight, eight));
    }
#endif
    // This loop takes the tail, and after a vector break it continues up to the first non-ASCII
    // unit: "ab€" gives 2.
    for (; i < size && units[i] < 0x80; ++i)
        out[i] = char(units[i]);
    return i;
}
} // namespace

qsizetype SqliteStatement::encodeUtf8(QStringView text, char *out)
{
    // Most texts are ASCII, narrowed eight units at a time; the codec writes the rest, from the
    // first unit that is not (never inside a surrogate pair).
    const qsizetype ascii = narrowAsciiStart(text, out);
    if (ascii == text.size())
        return ascii;
    // Stateless means no half surrogate pair is carried between calls.
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // appendToBuffer returns the end of what it wrote; subtracting out counts the ASCII prefix
    // too. For "abé", 2 ASCII bytes plus 2 encoded bytes make 4.
    return encoder.appendToBuffer(out + ascii, text.sliced(ascii)) - out;
}

bool SqliteStatement::step()
{
    if (!m_statement)
        return false;
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    // SQLITE_DONE clears the failed mark; any other code, such as SQLITE_INTERRUPT or a constraint
    // error, sets it.
    m_failed = rc != SQLITE_DONE;
    return false;
}

bool SqliteStatement::run()
{
    step();
    // An invalid statement counts as a failure, and the result is taken before reset() clears
    // m_failed.
    const bool ok = m_statement && !m_failed;
    reset();
    return ok;
}

void SqliteStatement::reset()
{
    m_failed = false;
    if (m_statement) {
        sqlite3_reset(m_statement);
        // Every parameter becomes NULL, so an index left unbound on the next use does not keep an
        // old value; the text buffers stay allocated for reuse.
        sqlite3_clear_bindings(m_statement);
    }
}

int SqliteStatement::columnCount() const
{
    return m_statement ? sqlite3_column_count(m_statement) : 0;
}

qint64 SqliteStatement::integer(int column) const
{
    // SQLite reads a NULL cell as 0 here.
    return sqlite3_column_int64(m_statement, column);
}

QString SqliteStatement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    // The byte count is asked after the text, because sqlite3_column_text may convert the cell and
    // change its length.
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column)) : QString();
}

QByteArrayView SqliteStatement::utf8(int column) const
{
    // One look-up of the cell instead of one for its text and one for its length. Reading the
    // value this way is safe while the connection stays on one thread, as ours do.
    sqlite3_value *value = sqlite3_column_value(m_statement, column);
    const auto *data = reinterpret_cast<const char *>(sqlite3_value_text(value));
    // A SQL NULL gives a null pointer and so a null view, which a caller can tell apart from an
    // empty text.
    return data ? QByteArrayView(data, sqlite3_value_bytes(value)) : QByteArrayView();
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}
