/*
 * Combo box editor for one data set field: user typing and list picks are stored through the
 * binding, while showValue writes incoming values back.
 */
#include "db_combo_box.h"

#include <QLineEdit>

DBComboBox::DBComboBox(DataSet &dataSet, const QString &field, QWidget *parent)
    : QComboBox(parent), FieldBinding(dataSet, field)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    if (fieldSize() > 0)
        lineEdit()->setMaxLength(fieldSize());
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &value) { store(value); });
    // Stores the picked text before emitting itemChosen, so listeners see it already in the field.
    connect(this, &QComboBox::activated, this, [this](int index) {
        store(itemText(index));
        Q_EMIT itemChosen(index);
    });
    bind();
}

void DBComboBox::setNoRow(bool noRow)
{
    setEnabled(!noRow);
    setBlank(noRow);
}

void DBComboBox::showValue(const QString &value)
{
    if (value != currentText())
        setEditText(value);
}
