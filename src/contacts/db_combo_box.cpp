#include "db_combo_box.h"

#include <QLineEdit>

DBComboBox::DBComboBox(DataSet &dataSet, const QString &field, QWidget *parent)
    : QComboBox(parent), m_dataSet(dataSet), m_field(dataSet.fieldIndex(field))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    if (m_field >= 0 && dataSet.fields()[m_field].size > 0)
        lineEdit()->setMaxLength(dataSet.fields()[m_field].size);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &value) {
        if (m_dataSet.isActive())
            m_dataSet.setValue(m_field, value);
    });
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (m_dataSet.isActive())
            m_dataSet.setValue(m_field, itemText(index));
        Q_EMIT itemChosen(index);
    });
    m_dataSet.addObserver(this);
    refresh();
}

DBComboBox::~DBComboBox()
{
    m_dataSet.removeObserver(this);
}

void DBComboBox::refresh()
{
    const QString value = m_dataSet.value(m_field).toString();
    if (value != currentText())
        setEditText(value);
}
