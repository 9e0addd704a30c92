#pragma once

#include "text_interner.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

// Kinds of field a table can hold. Integers are kept as qlonglong, date-times as ISO 8601 text
// with milliseconds (QVariant::toDateTime() reads them back as local time).
enum class FieldType { AutoInc, Integer, Text, DateTime };

inline bool FieldIsText(FieldType type)
{
    return type == FieldType::Text || type == FieldType::DateTime;
}

// The stored fields of a table's rows, one column per field: integer fields as numbers, text
// and date-time fields as places in large blocks of UTF-16 text, every cell with its own null
// mark. A repeated value is kept once. A changed text is written anew after the others; a
// column rewrites its texts together once more than half of what it holds is unused.
//
// A text read in place stays valid while cells are appended, and until the column's cells
// change (setValue, clearRow, limitLength): whoever keeps a text longer copies it.
class StoredColumns
{
public:
    explicit StoredColumns(const QVector<FieldType> &types);

    int fieldCount() const { return int(m_columns.size()); }
    size_t rowCount() const { return m_rows; }
    void reserve(size_t rows);

    // Loading: each row gets one value per field, in field order (field 0 starts the row), each
    // of the field's kind.
    void appendNull(int field);
    void appendInteger(int field, qint64 value);
    void appendText(int field, QStringView value);
    void appendUtf8(int field, QByteArrayView utf8);
    // A whole row of values (converted to each field's kind).
    void appendRow(const QVector<QVariant> &values);
    // Adds one row of nulls at the end.
    void appendEmptyRow();

    bool isNull(size_t row, int field) const { return m_columns[size_t(field)].nulls[row]; }
    // The number of an integer field, the text of a text or date-time field (0 or empty when
    // null).
    qint64 integer(size_t row, int field) const
    {
        Q_ASSERT(!m_columns[size_t(field)].isText);
        return m_columns[size_t(field)].numbers[row];
    }
    QStringView text(size_t row, int field) const;
    QVariant value(size_t row, int field) const;
    // Stores a value already in the field's form (a qlonglong or a QString, or null).
    void setValue(size_t row, int field, const QVariant &value);
    void clearRow(size_t row);
    // Cuts the field's texts that are longer than maxLength.
    void limitLength(int field, qsizetype maxLength);
    // Rewrites every text column that holds texts no cell uses.
    void compact();

    // UTF-16 units a column keeps, used or not (for tests and measurements).
    size_t textUnitsKept(int field) const { return m_columns[size_t(field)].used; }

private:
    struct Column
    {
        bool isText = false;
        std::vector<qint64> numbers;
        std::vector<TextCell> cells;
        std::vector<std::unique_ptr<char16_t[]>> blocks; // a text never spans two
        // Earlier copies of the first block, kept until the column is rewritten so that texts
        // read in place stay valid while cells are appended.
        std::vector<std::unique_ptr<char16_t[]>> outgrown;
        quint64 next = 0;    // where the next text goes
        size_t firstCapacity = 0;
        size_t used = 0;     // units written, whether a cell still uses them or not
        size_t garbage = 0;  // units written that no cell uses (an estimate where texts are shared)
        TextInterner shared;
        std::vector<quint8> nulls; // bytes, not bits: filled a row at a time while loading
    };

    static char16_t *at(const Column &column, TextCell cell);
    // Room for a text of up to length units; the cell says where.
    static char16_t *place(Column &column, size_t length, TextCell &cell);
    // Gives back what a text placed last did not use.
    static void shorten(Column &column, TextCell &cell, size_t length);
    static TextCell store(Column &column, QStringView text);
    // The text just placed, or where the same text was kept before.
    static TextCell storeShared(Column &column, TextCell placed);
    void pushText(Column &column, int field, TextCell cell);
    static void release(Column &column, TextCell cell);
    static void compact(Column &column);

    std::vector<Column> m_columns;
    size_t m_rows = 0;
};
