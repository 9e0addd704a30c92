#pragma once

#include "sheet_table.h"

#include <QAbstractTableModel>

// Shows a sheet or text file's rows in a grid, its column names as titles. The titles are the
// file's own words, so a language switch leaves them as they are.
class SheetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setTable(const SheetTable *table);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const SheetTable *m_table = nullptr;
    int m_columns = 0;
};
