#pragma once

#include "data_set.h"

#include <QComboBox>

// An editable drop-down bound to one field of a data set's current row.
class DBComboBox : public QComboBox, private DataSetObserver
{
    Q_OBJECT
public:
    DBComboBox(DataSet &dataSet, const QString &field, QWidget *parent = nullptr);
    ~DBComboBox() override;

    void refresh();

Q_SIGNALS:
    // The user picked an item from the list.
    void itemChosen(int index);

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
