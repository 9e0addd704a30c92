#pragma once

#include "contact_cache.h"
#include "contact_records.h"
#include "group_value.h"
#include "list_state.h"
#include "membership_cache.h"
#include "number_map.h"
#include "search_index.h"
#include "text_search.h"

#include <QSet>
#include <QVector>
#include <vector>

// The membership rows the list shows, by Order, each with its contact number.
class VisibleSet
{
public:
    struct Entry
    {
        qint64 order = 0;
        qint64 contact = 0;
    };
    // The four search fields, each ready to compare.
    struct Searches
    {
        TextSearch name, country, prefix, phone;
    };

    // One pass over the membership cache: every contact at most once, through its first
    // qualifying row (group shown, search filter, or everything). A search index over the
    // contacts, when given, answers the searches it can.
    static VisibleSet build(const MembershipCache &cache, const ContactCache &contacts,
                            const ListState &state, SearchIndex *index = nullptr);
    // Whether value contains text, comparing letters a-z without regard to case only.
    static bool containsFolded(QStringView value, const QString &text);

    // Whether a row would be listed by the rules this set was built with.
    bool qualifies(const MembershipCache &cache, const valoresDeTabelas &entry, const ContactCache &contacts) const;
    // Lists the row, unless its contact is listed already; false when it was not listed.
    bool add(qint64 order, qint64 contact);

    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    const Entry &at(int index) const { return m_entries[size_t(index)]; }
    // Index of the row with this Order, -1 when absent.
    int indexOf(qint64 order) const;
    bool containsContact(qint64 contact) const;
    bool containsOrder(qint64 order) const;
    void removeAt(int index);
    // Rows whose Order is above this mark were saved after the build.
    qint64 highMark() const { return m_highMark; }

private:
    ListState m_state; // what the set was built for
    GroupValue::ShownGroup m_shown{QString()};
    Searches m_searches;
    std::vector<Entry> m_entries; // sorted by order
    // Marks by number; numbers beyond what a bitmap should hold go to the overflow sets.
    static bool marked(const std::vector<bool> &bits, const QSet<qint64> &overflow, qint64 number);
    static void mark(std::vector<bool> &bits, QSet<qint64> &overflow, qint64 number, bool on);
    std::vector<bool> m_contacts; // indexed by contact number
    std::vector<bool> m_orders;   // indexed by Order
    QSet<qint64> m_bigContacts;
    QSet<qint64> m_bigOrders;
    qint64 m_highMark = 0;
};
