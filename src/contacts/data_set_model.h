#pragma once

#include "data_set.h"

#include <QAbstractTableModel>
#include <QVector>

class QTableView;

// Shows a data set's rows (filtered, in its current order) to a grid, and keeps the grid's
// current row and the data set's current row as one.
class DataSetModel : public QAbstractTableModel, private DataSetObserver
{
    Q_OBJECT
public:
    struct Column
    {
        QString title;
        QString field;
        int width = -1; // -1: the grid's standard width
        bool centred = false;
    };

    DataSetModel(DataSet &dataSet, QVector<Column> columns, QObject *parent = nullptr);
    ~DataSetModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Column titles change with the interface language.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) override;

    // The data set field a column shows.
    QString fieldName(int column) const { return m_columns.value(column).field; }

    // Binds a grid: column widths, whole-row selection, and the shared current row.
    void attachView(QTableView *view);

private:
    void dataSetReset() override;
    void dataSetRowInserted(int position) override;
    void dataSetRowRemoved(int position) override;
    void dataSetRowChanged(int position) override;
    void dataSetCurrentChanged(int position) override;
    void dataSetStateChanged() override {}
    void showCurrent();
    void fitColumnWidth(int column);

    DataSet &m_dataSet;
    QVector<Column> m_columns;
    QVector<int> m_fields;
    QTableView *m_view = nullptr;
    bool m_following = false;
};
