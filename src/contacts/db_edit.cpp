/*
 * Line edit editor for one data set field; only user edits (textEdited) are stored, so values set
 * by showValue are not written back.
 */
#include "db_edit.h"

DBEdit::DBEdit(DataSet &dataSet, const QString &field, QWidget *parent)
    : QLineEdit(parent), FieldBinding(dataSet, field)
{
    if (fieldSize() > 0)
        setMaxLength(fieldSize());
    connect(this, &QLineEdit::textEdited, this, [this](const QString &value) { store(value); });
    bind();
}

void DBEdit::setNoRow(bool noRow)
{
    setReadOnly(noRow);
    setBlank(noRow);
}

void DBEdit::showValue(const QString &value)
{
    if (value != text())
        setText(value);
}
