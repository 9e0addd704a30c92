#pragma once

#include "contact_records.h"
#include "number_map.h"
#include "stored_columns.h"

#include <QDateTime>
#include <optional>

// A text of the contact table read in place; turned into a QString it is copied.
struct CellText : QStringView
{
    CellText(QStringView text) : QStringView(text) {}
    operator QString() const { return toString(); }
    QString toLower() const { return toString().toLower(); }
};

// One contact read in place from the contact table: its texts are the table's own, valid
// until the table changes.
struct ContactRef
{
    CellText Name;
    CellText PhoneMobile;
    CellText countryPrefix;
    CellText countryName;
    CellText UID;
    CellText ModificationTime; // ISO 8601 local time

    QDateTime modificationTime() const
    {
        return QDateTime::fromString(ModificationTime.toString(), Qt::ISODateWithMs);
    }
    // A copy that outlives changes to the table.
    operator TmeuPhotosData() const
    {
        return {Name, PhoneMobile, countryPrefix, countryName, UID, ModificationTime};
    }
};

// The contacts by number. It holds no texts of its own: each number leads to the contact
// table's row, read in place. A row that no longer holds the number it was cached under
// (deleted, its place reused) reads as absent.
class ContactCache
{
public:
    // Over the contact table's rows (fields in the order of ContactField).
    explicit ContactCache(const StoredColumns *rows = nullptr);
    ContactCache(const ContactCache &) = delete;
    ContactCache &operator=(const ContactCache &) = delete;

    void reserve(qint64 highest, qint64 entries) { m_rows.reserve(highest, entries); }
    void clear() { m_rows.clear(); }
    // The contact is the table's row at this index.
    void insert(qint64 number, size_t row) { m_rows.insert(number, quint32(row)); }
    // Stores the contact in rows of the cache's own (a cache built without a table).
    void insert(qint64 number, const TmeuPhotosData &contact);
    bool remove(qint64 number) { return m_rows.remove(number); }

    qsizetype size() const { return m_rows.size(); }
    bool contains(qint64 number) const { return rowOf(number).has_value(); }
    std::optional<ContactRef> find(qint64 number) const;
    // A copy of the contact, or an empty one when there is none.
    TmeuPhotosData value(qint64 number) const;

    // Calls visit(number, ContactRef) for every contact, in no particular order.
    template <typename F> void forEach(F &&visit) const
    {
        m_rows.forEach([&](qint64 number, quint32 row) { visitRow(number, row, visit); });
    }
    // As NumberMap::forEachFrom.
    template <typename F> std::optional<size_t> forEachFrom(size_t position, size_t count, F &&visit) const
    {
        return m_rows.forEachFrom(position, count, [&](qint64 number, quint32 row) { visitRow(number, row, visit); });
    }

private:
    std::optional<size_t> rowOf(qint64 number) const;
    ContactRef at(size_t row) const;
    template <typename F> void visitRow(qint64 number, quint32 row, F &visit) const
    {
        if (holds(row, number))
            visit(number, at(row));
    }
    bool holds(size_t row, qint64 number) const;

    const StoredColumns *m_table;
    std::optional<StoredColumns> m_own; // for a cache without a table
    NumberMap<quint32> m_rows;
};
