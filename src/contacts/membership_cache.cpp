/*
 * Caches membership rows in a vector kept sorted by Order, so lookups by row are binary searches
 * and a build that feeds rows in Order only appends. Group names are interned once and each entry
 * keeps the name's number. Each contact's live entries form a chain: m_lastOfContact holds the
 * chain's head, and each entry's previousOfContact leads to that contact's entry at the next lower
 * position. Removal only marks entries deleted. An insert in the middle, or a compaction, moves
 * positions, so every chain is rebuilt.
 */
#include "membership_cache.h"

#include "heap_warm_up.h"

#include <algorithm>
#include <stdexcept>

namespace {
constexpr size_t growth = 5000;
}

void MembershipCache::clear()
{
    // Clearing m_lastOfContact with the entries matters: its chains hold positions into them.
    m_entries.clear();
    m_removed = 0;
    m_lastOfContact.clear();
    m_groupNumbers.clear();
    m_groupNames.clear();
    m_lastGroup = noEntry;
}

void MembershipCache::reserve(size_t rows, qint64 highestContact, qint64 contacts)
{
    // The headroom lets put() append a while before its own growth step is needed.
    m_entries.reserve(rows + growth);
    MapInAtOnce(m_entries.data(), m_entries.capacity() * sizeof(valoresDeTabelas));
    m_lastOfContact.reserve(highestContact, contacts);
}

quint32 MembershipCache::groupNumber(QStringView name)
{
    // Rows of one group usually come together.
    if (m_lastGroup != noEntry && m_groupNames[m_lastGroup] == name)
        return m_lastGroup;
    // This key only views the caller's text for the look-up. A new name is keyed by a view into
    // the copy kept in m_groupNames.
    const std::u16string_view key(name.utf16(), size_t(name.size()));
    auto it = m_groupNumbers.find(key);
    if (it == m_groupNumbers.end()) {
        // Group numbers are held in 32 bits; this keeps them below 2^31.
        if (m_groupNames.size() >= (size_t(1) << 31))
            throw std::length_error("too many group names");
        m_groupNames.push_back(name.toString());
        const QString &kept = m_groupNames.back();
        it = m_groupNumbers.emplace(std::u16string_view(QStringView(kept).utf16(), size_t(kept.size())),
                                    quint32(m_groupNames.size() - 1)).first;
    }
    m_lastGroup = it->second;
    return m_lastGroup;
}

namespace {
// The place of the row's entry (removed or not), or where it would go.
template <typename Entries> auto placeIn(Entries &entries, qint64 order)
{
    return std::lower_bound(entries.begin(), entries.end(), order,
                            [](const valoresDeTabelas &e, qint64 o) { return e.Order < o; });
}
} // namespace

const valoresDeTabelas &MembershipCache::put(qint64 order, QStringView group, qint64 contact)
{
    // Positions must stay below the chains' end mark.
    if (m_entries.size() >= size_t(noEntry))
        throw std::length_error("too many membership rows");
    const quint32 number = groupNumber(group);
    // Rows come in Order, so a whole build only appends; the search is for later saves.
    if (m_entries.empty() || m_entries.back().Order < order) {
        // Grows by a fixed 5000 entries each time the vector fills, instead of leaving the step to
        // push_back.
        if (m_entries.size() == m_entries.capacity())
            m_entries.reserve(m_entries.size() + growth);
        m_entries.push_back({order, contact, number, false, noEntry});
        link(quint32(m_entries.size() - 1));
        return m_entries.back();
    }
    const auto it = placeIn(m_entries, order);
    // The row was cached before. A live entry leaves its old contact's chain first; a removed one
    // was unlinked already and only stops being counted as removed.
    if (it != m_entries.end() && it->Order == order) {
        const auto at = quint32(it - m_entries.begin());
        if (!it->deleted)
            unlink(at);
        else
            --m_removed;
        *it = {order, contact, number, false, noEntry};
        link(at);
        return *it;
    }
    // A row older than the last one cached, seen for the first time: the entries after it move.
    const auto at = m_entries.insert(it, {order, contact, number, false, noEntry}) - m_entries.begin();
    // The insert moved every later entry up one position, so the positions stored in the chains
    // are stale.
    relinkAll();
    return m_entries[size_t(at)];
}

bool MembershipCache::remove(qint64 order)
{
    const auto it = placeIn(m_entries, order);
    // A row already marked removed counts as absent, so removing it twice returns false.
    if (it == m_entries.end() || it->Order != order || it->deleted)
        return false;
    unlink(quint32(it - m_entries.begin()));
    it->deleted = true;
    ++m_removed;
    compactWhenMostlyRemoved();
    return true;
}

const valoresDeTabelas *MembershipCache::find(qint64 order) const
{
    const auto it = placeIn(m_entries, order);
    return it != m_entries.end() && it->Order == order && !it->deleted ? &*it : nullptr;
}

MembershipCache::Orders MembershipCache::ordersOf(qint64 contact) const
{
    Orders orders;
    const quint32 *last = m_lastOfContact.find(contact);
    // The walk runs from the highest position down. Positions rise with Order, so reversing gives
    // ascending Order.
    for (quint32 at = last ? *last : noEntry; at != noEntry; at = m_entries[at].previousOfContact)
        orders.append(m_entries[at].Order);
    std::reverse(orders.begin(), orders.end());
    return orders;
}

// A contact's chain runs from its last entry back to its first. Entries are appended in Order,
// so linking one is usually putting it first in the chain.
void MembershipCache::link(quint32 at)
{
    valoresDeTabelas &entry = m_entries[at];
    quint32 *next = m_lastOfContact.find(entry.OrderPhotos);
    if (!next) {
        entry.previousOfContact = noEntry;
        m_lastOfContact.insert(entry.OrderPhotos, at);
        return;
    }
    // Keeps the chain in falling position order. Example: with chain 9 → 4, linking 6 steps past
    // 9, stops at 4, and leaves 9 → 6 → 4. A freshly appended entry is above all others and stops
    // at once.
    while (*next != noEntry && *next > at)
        next = &m_entries[*next].previousOfContact;
    entry.previousOfContact = *next;
    *next = at;
}

void MembershipCache::unlink(quint32 at)
{
    const qint64 contact = m_entries[at].OrderPhotos;
    quint32 *last = m_lastOfContact.find(contact);
    if (!last)
        return;
    quint32 *next = last;
    // Looks for the link that points at the entry, so the entry can be spliced out of the chain.
    while (*next != noEntry && *next != at)
        next = &m_entries[*next].previousOfContact;
    if (*next == at)
        *next = m_entries[at].previousOfContact;
    // The contact's last entry is gone, which keeps hasRows() false for it.
    if (*last == noEntry)
        m_lastOfContact.remove(contact);
}

void MembershipCache::relinkAll()
{
    m_lastOfContact.clear();
    for (size_t at = 0; at < m_entries.size(); ++at) {
        valoresDeTabelas &entry = m_entries[at];
        if (entry.deleted)
            continue;
        quint32 *last = m_lastOfContact.find(entry.OrderPhotos);
        // Positions are visited in rising order, so each live entry points back to the one seen
        // before it and becomes the new head.
        entry.previousOfContact = last ? *last : noEntry;
        if (last)
            *last = quint32(at);
        else
            m_lastOfContact.insert(entry.OrderPhotos, quint32(at));
    }
}

void MembershipCache::compactWhenMostlyRemoved()
{
    // Compacts only with at least 1000 removed entries making up a quarter or more of all entries.
    // For example, 1000 removed out of 4000 compacts, but 999 out of 1000 does not.
    if (m_removed < 1000 || m_removed * 4 < m_entries.size())
        return;
    std::erase_if(m_entries, [](const valoresDeTabelas &e) { return e.deleted; });
    m_removed = 0;
    relinkAll();
}
