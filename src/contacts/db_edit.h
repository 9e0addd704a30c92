#pragma once

#include "field_binding.h"

#include <QLineEdit>

// A line edit bound to one field of a data set's current row; typing puts the row into edit.
class DBEdit : public QLineEdit, private FieldBinding
{
    Q_OBJECT
public:
    DBEdit(DataSet &dataSet, const QString &field, QWidget *parent = nullptr);
    // Empty and read-only while there is no row to show.
    void setNoRow(bool noRow);

private:
    void showValue(const QString &value) override;
};
