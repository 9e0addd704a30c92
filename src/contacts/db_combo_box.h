#pragma once

#include "field_binding.h"

#include <QComboBox>

// An editable drop-down bound to one field of a data set's current row.
class DBComboBox : public QComboBox, private FieldBinding
{
    Q_OBJECT
public:
    DBComboBox(DataSet &dataSet, const QString &field, QWidget *parent = nullptr);
    // Empty and closed to input while there is no row to show.
    void setNoRow(bool noRow);

Q_SIGNALS:
    // The user picked an item from the list.
    void itemChosen(int index);

private:
    void showValue(const QString &value) override;
};
