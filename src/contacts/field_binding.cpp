/*
 * Shared base of bound editors: refresh pushes the field's value, or nothing while blank, into
 * showValue.
 */
#include "field_binding.h"

#include <algorithm>

FieldBinding::FieldBinding(DataSet &dataSet, const QString &field)
    : m_dataSet(dataSet), m_field(dataSet.fieldIndex(field))
{
}

FieldBinding::~FieldBinding()
{
    if (m_bound)
        m_dataSet.removeObserver(this);
}

void FieldBinding::bind()
{
    m_dataSet.addObserver(this);
    m_bound = true;
    refresh();
}

void FieldBinding::store(const QString &value)
{
    if (m_dataSet.isActive() && !m_blank)
        m_dataSet.setValue(m_field, value);
}

void FieldBinding::setBlank(bool blank)
{
    if (blank == m_blank)
        return;
    m_blank = blank;
    refresh();
}

int FieldBinding::fieldSize() const
{
    // A negative field index or a negative size both give 0, meaning no limit.
    return m_field >= 0 ? std::max(0, m_dataSet.fields()[m_field].size) : 0;
}
