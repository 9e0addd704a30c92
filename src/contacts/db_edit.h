#pragma once

#include "data_set.h"

#include <QLineEdit>

// A line edit bound to one field of a data set's current row; typing puts the row into edit.
class DBEdit : public QLineEdit, private DataSetObserver
{
    Q_OBJECT
public:
    DBEdit(DataSet &dataSet, const QString &field, QWidget *parent = nullptr);
    ~DBEdit() override;

    // Shows the field's current value again.
    void refresh();

private:
    void dataSetReset() override { refresh(); }
    void dataSetRowInserted(int) override {}
    void dataSetRowRemoved(int) override {}
    void dataSetRowChanged(int) override { refresh(); }
    void dataSetCurrentChanged(int) override { refresh(); }
    void dataSetStateChanged() override { refresh(); }

    DataSet &m_dataSet;
    int m_field;
};
