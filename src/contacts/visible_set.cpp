#include "visible_set.h"

#include "group_value.h"

#include <algorithm>

namespace {
inline QChar folded(QChar c)
{
    const char16_t u = c.unicode();
    return u >= 'a' && u <= 'z' ? QChar(char16_t(u - 32)) : c;
}

bool qualifies(const valoresDeTabelas &entry, const ListState &state)
{
    if (state.showGroup)
        return GroupValue::belongsToShown(entry.Group, state.pickerText);
    if (!state.filterOn)
        return true;
    return VisibleSet::containsFolded(entry.Name, state.searchName) &&
           VisibleSet::containsFolded(entry.countryName, state.searchCountry) &&
           VisibleSet::containsFolded(entry.countryPrefix, state.searchPrefix) &&
           VisibleSet::containsFolded(entry.PhoneMobile, state.searchPhone);
}
} // namespace

bool VisibleSet::containsFolded(const QString &value, const QString &text)
{
    const qsizetype n = text.size();
    if (n == 0)
        return true;
    const QChar *h = value.constData();
    const QChar *t = text.constData();
    const QChar first = folded(t[0]);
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

VisibleSet VisibleSet::build(const std::vector<valoresDeTabelas> &cache, const ListState &state)
{
    VisibleSet set;
    std::vector<bool> &taken = set.m_contacts;
    for (const valoresDeTabelas &entry : cache) {
        if (entry.deleted)
            continue;
        set.m_highMark = std::max(set.m_highMark, entry.Order);
        if (entry.OrderPhotos < 0)
            continue;
        const auto contact = size_t(entry.OrderPhotos);
        if ((contact < taken.size() && taken[contact]) || !qualifies(entry, state))
            continue;
        if (contact >= taken.size())
            taken.resize(std::max(contact + 1, taken.size() * 2));
        taken[contact] = true;
        set.m_entries.push_back({entry.Order, entry.OrderPhotos});
    }
    std::sort(set.m_entries.begin(), set.m_entries.end(),
              [](const Entry &a, const Entry &b) { return a.order < b.order; });
    return set;
}

int VisibleSet::indexOf(qint64 order) const
{
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), order,
                               [](const Entry &e, qint64 o) { return e.order < o; });
    return it != m_entries.end() && it->order == order ? int(it - m_entries.begin()) : -1;
}

void VisibleSet::removeAt(int index)
{
    const auto contact = size_t(m_entries[size_t(index)].contact);
    if (contact < m_contacts.size())
        m_contacts[contact] = false;
    m_entries.erase(m_entries.begin() + index);
}

bool VisibleSet::containsContact(qint64 contact) const
{
    return contact >= 0 && size_t(contact) < m_contacts.size() && m_contacts[size_t(contact)];
}
