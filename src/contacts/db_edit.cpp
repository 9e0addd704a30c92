#include "db_edit.h"

DBEdit::DBEdit(DataSet &dataSet, const QString &field, QWidget *parent)
    : QLineEdit(parent), m_dataSet(dataSet), m_field(dataSet.fieldIndex(field))
{
    if (m_field >= 0 && dataSet.fields()[m_field].size > 0)
        setMaxLength(dataSet.fields()[m_field].size);
    connect(this, &QLineEdit::textEdited, this, [this](const QString &value) {
        if (m_dataSet.isActive())
            m_dataSet.setValue(m_field, value);
    });
    m_dataSet.addObserver(this);
    refresh();
}

DBEdit::~DBEdit()
{
    m_dataSet.removeObserver(this);
}

void DBEdit::refresh()
{
    const QString value = m_dataSet.value(m_field).toString();
    if (value != text())
        setText(value);
}
