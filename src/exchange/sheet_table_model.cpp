/*
 * Shows a SheetTable it does not own as a flat Qt table. setTable resets the model and caches the
 * column count. Every other call reads the table through the stored pointer, so the table must
 * stay alive while it is set.
 */
#include "sheet_table_model.h"

#include <algorithm>

void SheetTableModel::setTable(const SheetTable *table)
{
    beginResetModel();
    m_table = table;
    m_columns = 0;
    if (m_table) {
        // The width is the widest of the header and all rows, because rows may hold more fields
        // than the header names.
        m_columns = int(m_table->columnNames.size());
        for (const QStringList &row : m_table->rows)
            m_columns = std::max(m_columns, int(row.size()));
    }
    endResetModel();
}

int SheetTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_table ? 0 : int(m_table->rows.size());
}

int SheetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant SheetTableModel::data(const QModelIndex &index, int role) const
{
    if (!m_table || !index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const QStringList &row = m_table->rows.at(size_t(index.row()));
    // Rows end at their last filled cell, so columns past a row's end show an empty string.
    return index.column() < row.size() ? row.at(index.column()) : QString();
}

QVariant SheetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Vertical headers number rows from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (m_table && section < m_table->columnNames.size())
        return m_table->columnNames.at(section);
    return QString();
}
