#pragma once

#include <QString>
#include <QVariant>
#include <QVector>
#include <vector>

// Kinds of field a table can hold. Integers are kept as qlonglong, date-times as ISO 8601 text
// with milliseconds (QVariant::toDateTime() reads them back as local time).
enum class FieldType { AutoInc, Integer, Text, DateTime };

// The stored fields of a table's rows, one vector per field: integer fields as numbers, text
// and date-time fields as strings, every cell with its own null mark. Rows side by side cost
// a few allocations for a whole table instead of several for each row.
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
    void appendText(int field, QString value);
    // A whole row of values (converted to each field's kind).
    void appendRow(const QVector<QVariant> &values);
    // Adds one row of nulls at the end.
    void appendEmptyRow();

    bool isNull(size_t row, int field) const { return m_columns[size_t(field)].nulls[row]; }
    // The number of an integer field, the text of a text or date-time field (0 or empty when
    // null).
    qint64 integer(size_t row, int field) const;
    const QString &text(size_t row, int field) const;
    QVariant value(size_t row, int field) const;
    // Stores a value already in the field's form (a qlonglong or a QString, or null).
    void setValue(size_t row, int field, const QVariant &value);
    void clearRow(size_t row);
    // Cuts the field's texts that are longer than maxLength.
    void limitLength(int field, qsizetype maxLength);

private:
    struct Column
    {
        bool isText = false;
        std::vector<qint64> numbers;
        std::vector<QString> texts;
        std::vector<quint8> nulls; // bytes, not bits: filled a row at a time while loading
    };

    std::vector<Column> m_columns;
    size_t m_rows = 0;
};
