#pragma once

#include "contact_records.h"
#include "number_map.h"

#include <QString>
#include <QVarLengthArray>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

// The membership rows as the list and the store's rules read them: one entry per row, in
// Order. A row's group is a number into the distinct group names (groups are few, rows many),
// and each contact's rows are chained through their entries, so finding them takes no list
// per contact.
class MembershipCache
{
public:
    using Orders = QVarLengthArray<qint64, 4>;

    void clear();
    // Room for `rows` entries and for contacts numbered up to highestContact.
    void reserve(size_t rows, qint64 highestContact, qint64 contacts);
    // Caches row `order`: appended after the last entry, or in place of its earlier entry
    // (a removed one comes back). Its entry, valid until the next change.
    const valoresDeTabelas &put(qint64 order, QStringView group, qint64 contact);
    // Marks the row's entry removed; false when no such row was cached.
    bool remove(qint64 order);

    // The row's entry, or nullptr when it is not cached or was removed.
    const valoresDeTabelas *find(qint64 order) const;
    // The contact's rows, in Order.
    Orders ordersOf(qint64 contact) const;
    bool hasRows(qint64 contact) const { return m_lastOfContact.contains(contact); }
    const QString &groupOf(const valoresDeTabelas &entry) const { return m_groupNames[entry.group]; }

    // Every entry in Order, removed ones included (marked deleted).
    std::vector<valoresDeTabelas>::const_iterator begin() const { return m_entries.cbegin(); }
    std::vector<valoresDeTabelas>::const_iterator end() const { return m_entries.cend(); }
    size_t size() const { return m_entries.size(); }
    const valoresDeTabelas &operator[](size_t at) const { return m_entries[at]; }

private:
    static constexpr quint32 noEntry = 0xffffffffu;

    quint32 groupNumber(QStringView name);
    // Chains an entry into its contact's rows, or takes it out.
    void link(quint32 at);
    void unlink(quint32 at);
    void relinkAll();
    void compactWhenMostlyRemoved();

    std::vector<valoresDeTabelas> m_entries;
    size_t m_removed = 0;
    // Each contact's last entry; an entry leads to the contact's entry before it.
    NumberMap<quint32> m_lastOfContact;
    // Copies share the names' texts, so the views the numbers are found by stay valid.
    std::vector<QString> m_groupNames;
    std::unordered_map<std::u16string_view, quint32> m_groupNumbers;
    quint32 m_lastGroup = noEntry;
};
