#pragma once

#include "data_set.h"

// Ties an editor to one field of a data set's current row: the editor shows the field again
// whenever the row, the table or its state changes, and what the user types goes into it.
class FieldBinding : private DataSetObserver
{
public:
    FieldBinding(DataSet &dataSet, const QString &field);
    ~FieldBinding() override;

protected:
    // Starts following the table (call at the end of the editor's constructor).
    void bind();
    // Puts typed or picked text into the field (putting the row into edit).
    void store(const QString &value);
    // The field's maximum length, 0 when it has none.
    int fieldSize() const;
    // While blank the editor shows nothing and what is typed goes nowhere (there is no row
    // to show).
    void setBlank(bool blank);

private:
    virtual void showValue(const QString &value) = 0;
    void refresh() { showValue(m_blank ? QString() : m_dataSet.value(m_field).toString()); }

    void dataSetReset() override { refresh(); }
    void dataSetRowInserted(int) override {}
    void dataSetRowRemoved(int) override {}
    void dataSetRowChanged(int) override {}
    void dataSetBufferChanged() override { refresh(); }
    void dataSetCurrentChanged(int) override { refresh(); }
    void dataSetStateChanged() override { refresh(); }

    DataSet &m_dataSet;
    int m_field;
    bool m_bound = false;
    bool m_blank = false;
};
