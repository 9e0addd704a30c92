#include "stored_columns.h"

#include "text_helpers.h"

StoredColumns::StoredColumns(const QVector<FieldType> &types)
{
    m_columns.resize(size_t(types.size()));
    for (qsizetype i = 0; i < types.size(); ++i)
        m_columns[size_t(i)].isText = types[i] == FieldType::Text || types[i] == FieldType::DateTime;
}

void StoredColumns::reserve(size_t rows)
{
    for (Column &column : m_columns) {
        (column.isText ? void(column.texts.reserve(rows)) : void(column.numbers.reserve(rows)));
        column.nulls.reserve(rows);
    }
}

void StoredColumns::appendNull(int field)
{
    Column &column = m_columns[size_t(field)];
    (column.isText ? void(column.texts.emplace_back()) : void(column.numbers.push_back(0)));
    column.nulls.push_back(1);
    if (field == 0)
        ++m_rows;
}

void StoredColumns::appendInteger(int field, qint64 value)
{
    Column &column = m_columns[size_t(field)];
    Q_ASSERT(!column.isText);
    column.numbers.push_back(value);
    column.nulls.push_back(0);
    if (field == 0)
        ++m_rows;
}

void StoredColumns::appendText(int field, QString value)
{
    Column &column = m_columns[size_t(field)];
    Q_ASSERT(column.isText);
    column.texts.push_back(std::move(value));
    column.nulls.push_back(0);
    if (field == 0)
        ++m_rows;
}

void StoredColumns::appendRow(const QVector<QVariant> &values)
{
    for (int field = 0; field < fieldCount(); ++field) {
        const QVariant value = field < values.size() ? values[field] : QVariant();
        if (value.isNull() || !value.isValid())
            appendNull(field);
        else if (m_columns[size_t(field)].isText)
            appendText(field, value.toString());
        else
            appendInteger(field, value.toLongLong());
    }
}

void StoredColumns::appendEmptyRow()
{
    for (int field = 0; field < fieldCount(); ++field)
        appendNull(field);
}

qint64 StoredColumns::integer(size_t row, int field) const
{
    Q_ASSERT(!m_columns[size_t(field)].isText);
    return m_columns[size_t(field)].numbers[row];
}

const QString &StoredColumns::text(size_t row, int field) const
{
    Q_ASSERT(m_columns[size_t(field)].isText);
    return m_columns[size_t(field)].texts[row];
}

QVariant StoredColumns::value(size_t row, int field) const
{
    const Column &column = m_columns[size_t(field)];
    if (column.nulls[row])
        return {};
    return column.isText ? QVariant(column.texts[row]) : QVariant(qlonglong(column.numbers[row]));
}

void StoredColumns::setValue(size_t row, int field, const QVariant &value)
{
    Column &column = m_columns[size_t(field)];
    const bool null = value.isNull() || !value.isValid();
    column.nulls[row] = null ? 1 : 0;
    if (column.isText)
        column.texts[row] = null ? QString() : value.toString();
    else
        column.numbers[row] = null ? 0 : value.toLongLong();
}

void StoredColumns::clearRow(size_t row)
{
    for (int field = 0; field < fieldCount(); ++field)
        setValue(row, field, QVariant());
}

void StoredColumns::limitLength(int field, qsizetype maxLength)
{
    Column &column = m_columns[size_t(field)];
    if (!column.isText || maxLength <= 0)
        return;
    for (QString &text : column.texts) {
        if (text.size() > maxLength)
            text.truncate(FittingLength(text, maxLength));
    }
}
