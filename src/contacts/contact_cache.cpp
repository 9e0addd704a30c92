/*
 * Maps contact numbers to row indexes of a StoredColumns table and reads contacts from that table
 * in place. Every lookup goes through rowOf, which uses holds to check that the row still carries
 * the number, so a stale mapping yields nothing. Inserting a TmeuPhotosData builds a private table
 * on first use and points m_table at it.
 */
#include "contact_cache.h"

ContactCache::ContactCache(const StoredColumns *rows) : m_table(rows)
{
}

void ContactCache::insert(qint64 number, const TmeuPhotosData &contact)
{
    if (!m_own) {
        m_own.emplace(QVector<FieldType>{FieldType::AutoInc, FieldType::Text, FieldType::Text, FieldType::Text,
                                         FieldType::Text, FieldType::DateTime, FieldType::Text});
        // From here on, every lookup reads the cache's own table, even when a table was given at
        // construction.
        m_table = &*m_own;
    }
    m_own->appendInteger(C_Ordem, number);
    m_own->appendText(C_Name, contact.Name);
    m_own->appendText(C_PhoneMobile, contact.PhoneMobile);
    m_own->appendText(C_countryPrefix, contact.countryPrefix);
    m_own->appendText(C_UID, contact.UID);
    m_own->appendText(C_ModificationTime, contact.ModificationTime);
    m_own->appendText(C_countryName, contact.countryName);
    // The row just appended is the last one, so rowCount() - 1 is its index.
    insert(number, m_own->rowCount() - 1);
}

bool ContactCache::holds(size_t row, qint64 number) const
{
    return m_table && row < m_table->rowCount() && !m_table->isNull(row, C_Ordem) &&
           m_table->integer(row, C_Ordem) == number;
}

std::optional<size_t> ContactCache::rowOf(qint64 number) const
{
    const quint32 *row = m_rows.find(number);
    if (!row || !holds(*row, number))
        return std::nullopt;
    return *row;
}

ContactRef ContactCache::at(size_t row) const
{
    return {m_table->text(row, C_Name),        m_table->text(row, C_PhoneMobile), m_table->text(row, C_countryPrefix),
            m_table->text(row, C_countryName), m_table->text(row, C_UID),         m_table->text(row, C_ModificationTime)};
}

std::optional<ContactRef> ContactCache::find(qint64 number) const
{
    const std::optional<size_t> row = rowOf(number);
    if (!row)
        return std::nullopt;
    return at(*row);
}

TmeuPhotosData ContactCache::value(qint64 number) const
{
    const std::optional<ContactRef> contact = find(number);
    return contact ? TmeuPhotosData(*contact) : TmeuPhotosData();
}
