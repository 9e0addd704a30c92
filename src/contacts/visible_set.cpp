/*
 * Builds and keeps the membership rows the list shows, sorted by Order. One pass over the
 * membership cache applies the group rule, the search rules or a search index's answer, and keeps
 * each contact only through its first qualifying row in cache order. Bitmaps mark contacts and
 * Orders, with overflow sets for numbers outside the bitmap range, so lookups skip the vector. add
 * and removeAt keep the vector and both marks in step.
 */
#include "visible_set.h"

#include "group_value.h"
#include "text_helpers.h"

#include <algorithm>

namespace {
// Only ASCII a-z is uppercased, so accented letters still differ by case: 'é' never matches 'É'.
inline QChar folded(QChar c)
{
    const char16_t u = c.unicode();
    return u >= 'a' && u <= 'z' ? QChar(char16_t(u - 32)) : c;
}

// The search sees a contact's texts as the list shows them.
bool entryQualifies(const MembershipCache &cache, const valoresDeTabelas &entry, const ContactCache &contacts,
                    const ListState &state, const GroupValue::ShownGroup &shown, const VisibleSet::Searches &searches)
{
    // A shown group decides alone; the search fields are ignored while a group is shown.
    if (state.showGroup)
        return shown.contains(cache.groupOf(entry));
    if (!state.filterOn)
        return true;
    const auto found = contacts.find(entry.OrderPhotos);
    if (!found) // a contact not cached has empty texts
        return searches.name.foundIn(QString()) && searches.country.foundIn(QString()) &&
               searches.prefix.foundIn(QString()) && searches.phone.foundIn(QString());
    // Name and country are cut to the lengths the list shows, so text past that cut never matches;
    // prefix and phone are compared whole.
    return searches.name.foundIn(ListedPart(found->Name, listNameLength)) &&
           searches.country.foundIn(ListedPart(found->countryName, listCountryLength)) &&
           searches.prefix.foundIn(found->countryPrefix) && searches.phone.foundIn(found->PhoneMobile);
}
} // namespace

bool VisibleSet::containsFolded(QStringView value, const QString &text)
{
    const qsizetype n = text.size();
    // An empty search text is found in every value, an empty one included.
    if (n == 0)
        return true;
    const QChar *h = value.constData();
    const QChar *t = text.constData();
    const QChar first = folded(t[0]);
    // The bound i + n <= size keeps the inner compare inside value, so a value shorter than text
    // never matches. Example: "Maria" with "RI" matches at i = 2.
    for (qsizetype i = 0; i + n <= value.size(); ++i) {
        if (folded(h[i]) != first)
            continue;
        qsizetype j = 1;
        while (j < n && folded(h[i + j]) == folded(t[j]))
            ++j;
        if (j == n)
            return true;
    }
    return false;
}

namespace {
// 2^26 numbers, about 67 million bits; negative numbers and those at or above this go to the
// overflow sets.
constexpr qint64 bitmapLimit = qint64(1) << 26;
}

bool VisibleSet::marked(const std::vector<bool> &bits, const QSet<qint64> &overflow, qint64 number)
{
    if (number >= 0 && number < bitmapLimit)
        return size_t(number) < bits.size() && bits[size_t(number)];
    return overflow.contains(number);
}

void VisibleSet::mark(std::vector<bool> &bits, QSet<qint64> &overflow, qint64 number, bool on)
{
    if (number < 0 || number >= bitmapLimit) {
        on ? void(overflow.insert(number)) : void(overflow.remove(number));
        return;
    }
    // Clearing a number past the end changes nothing, so the bitmap grows only to set a mark.
    if (size_t(number) >= bits.size()) {
        if (!on)
            return;
        // Growing to at least double keeps repeated marks cheap: size 6, marking 7, gives 12 bits.
        bits.resize(std::max(size_t(number) + 1, bits.size() * 2));
    }
    bits[size_t(number)] = on;
}

VisibleSet VisibleSet::build(const MembershipCache &cache, const ContactCache &contacts,
                             const ListState &state, SearchIndex *index)
{
    VisibleSet set;
    // The rules are kept so that qualifies judges rows saved later in the same way.
    set.m_state = state;
    set.m_shown = GroupValue::ShownGroup(state.pickerText);
    set.m_searches = {TextSearch(state.searchName), TextSearch(state.searchCountry), TextSearch(state.searchPrefix),
                      TextSearch(state.searchPhone)};
    const Searches &searches = set.m_searches;
    const SearchIndex::Searches indexed = {&searches.name, &searches.country, &searches.prefix, &searches.phone};
    // The index is used only in search mode, when it can answer all four searches and prepare
    // succeeds; otherwise each row is tested directly.
    const bool useIndex = index && !state.showGroup && state.filterOn && SearchIndex::canAnswer(indexed) &&
                          index->prepare(contacts);
    if (useIndex)
        index->search(indexed);
    set.m_entries.reserve(cache.size());
    for (const valoresDeTabelas &entry : cache) {
        if (entry.deleted)
            continue;
        // The high mark covers every live row, skipped ones included, so rows above it are known
        // to be newer than the build.
        set.m_highMark = std::max(set.m_highMark, entry.Order);
        // A contact already listed through an earlier row is skipped, which keeps each contact
        // once.
        if (set.containsContact(entry.OrderPhotos))
            continue;
        if (useIndex ? !index->found(entry.OrderPhotos) : !entryQualifies(cache, entry, contacts, state, set.m_shown, searches))
            continue;
        mark(set.m_contacts, set.m_bigContacts, entry.OrderPhotos, true);
        mark(set.m_orders, set.m_bigOrders, entry.Order, true);
        set.m_entries.push_back({entry.Order, entry.OrderPhotos});
    }
    // The cache is in Order but for rows saved since it was built.
    const auto byOrder = [](const Entry &a, const Entry &b) { return a.order < b.order; };
    // The sort is by Order only; the check avoids it in the usual, already sorted case.
    if (!std::is_sorted(set.m_entries.begin(), set.m_entries.end(), byOrder))
        std::sort(set.m_entries.begin(), set.m_entries.end(), byOrder);
    return set;
}

bool VisibleSet::qualifies(const MembershipCache &cache, const valoresDeTabelas &entry, const ContactCache &contacts) const
{
    return entryQualifies(cache, entry, contacts, m_state, m_shown, m_searches);
}

bool VisibleSet::add(qint64 order, qint64 contact)
{
    if (containsContact(contact) || containsOrder(order))
        return false;
    mark(m_contacts, m_bigContacts, contact, true);
    mark(m_orders, m_bigOrders, order, true);
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), order,
                                     [](const Entry &e, qint64 o) { return e.order < o; });
    m_entries.insert(at, {order, contact});
    return true;
}

int VisibleSet::indexOf(qint64 order) const
{
    // The mark test answers most misses without a binary search.
    if (!containsOrder(order))
        return -1;
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), order,
                               [](const Entry &e, qint64 o) { return e.order < o; });
    return it != m_entries.end() && it->order == order ? int(it - m_entries.begin()) : -1;
}

bool VisibleSet::containsOrder(qint64 order) const
{
    return marked(m_orders, m_bigOrders, order);
}

bool VisibleSet::containsContact(qint64 contact) const
{
    return marked(m_contacts, m_bigContacts, contact);
}

void VisibleSet::removeAt(int index)
{
    // index must lie in 0..count()-1. Both marks are cleared so that the contact can be listed
    // again through another row.
    const Entry entry = m_entries[size_t(index)];
    mark(m_orders, m_bigOrders, entry.order, false);
    mark(m_contacts, m_bigContacts, entry.contact, false);
    m_entries.erase(m_entries.begin() + index);
}
