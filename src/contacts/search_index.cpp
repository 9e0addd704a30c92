/*
 * Answers list searches that ignore accents by scanning, for each of four fields, one block of
 * folded texts instead of every contact. Each Column keeps distinct texts back to back, with start
 * offsets and a value number per row. It shares a copy between rows while the texts repeat often.
 * A contact maps to its latest row. Changed contacts are appended again and their old rows counted
 * dead, until too many dead rows or an oversized block invalidate everything. The index is built
 * either in slices through buildSome() or whole by prepare(), and search() marks the matching rows
 * that found() later reads.
 */
#include "search_index.h"

#include <limits>

namespace {
constexpr qint64 sampleSize = 256;   // texts seen before judging whether a field repeats
constexpr size_t maxDistinct = 4096; // bounds the memory the look-up of repeated texts takes
constexpr qint64 deadRowsAllowed = 1024;
} // namespace

void SearchIndex::Column::clear()
{
    *this = Column();
}

void SearchIndex::Column::reserve(size_t rows)
{
    m_rowValues.reserve(rows);
}

bool SearchIndex::Column::append(QStringView text)
{
    const QStringView folded = TextSearch::foldedIgnoringAccents(text);
    const std::u16string_view units(reinterpret_cast<const char16_t *>(folded.utf16()), size_t(folded.size()));
    // m_seen counts only texts handled while sharing. It drives the check below that stops
    // sharing.
    if (m_sharing) {
        ++m_seen;
        if (const auto it = m_known.find(units); it != m_known.end()) {
            m_rowValues.push_back(it->second);
            return true;
        }
    }
    // Offsets are 32 bits. A false result makes the caller drop the whole index.
    if (m_block.size() + units.size() > std::numeric_limits<quint32>::max())
        return false;
    // The new text's number is its place in m_valueStarts before its end is pushed. Example: with
    // starts {0,5}, it is value 1, and adding 3 units gives {0,5,8}.
    const auto value = quint32(m_valueStarts.size() - 1);
    m_block.insert(m_block.end(), units.begin(), units.end());
    m_valueStarts.push_back(quint32(m_block.size()));
    m_rowValues.push_back(value);
    if (!m_sharing)
        return true;
    // Stops sharing for good once 4096 distinct texts are known, or once, after 256 texts,
    // distinct ones are more than half of those seen. Later texts are then always stored anew.
    if (m_known.size() >= maxDistinct || (m_seen >= sampleSize && qint64(m_known.size()) * 2 > m_seen)) {
        m_sharing = false;
        m_known = {};
    } else {
        m_known.emplace(units, value);
    }
    return true;
}

void SearchIndex::Column::match(QStringView needle, std::vector<char> &rows) const
{
    const std::u16string_view wanted(reinterpret_cast<const char16_t *>(needle.utf16()), size_t(needle.size()));
    const std::u16string_view block(m_block.data(), m_block.size());
    std::vector<char> values(m_valueStarts.size() - 1, 0);
    size_t value = 0;
    // One pass over the block: a find that runs past the end of its text goes on at the next.
    for (size_t at = block.find(wanted); at != std::u16string_view::npos; at = block.find(wanted, at)) {
        while (m_valueStarts[value + 1] <= at)
            ++value;
        const size_t end = m_valueStarts[value + 1];
        if (at + wanted.size() <= end)
            values[value] = 1;
        at = end;
    }
    for (size_t row = 0; row < rows.size(); ++row)
        rows[row] &= values[m_rowValues[row]];
}

void SearchIndex::invalidate()
{
    m_built = false;
    m_buildPosition = 0;
    for (Column &column : m_columns)
        column.clear();
    m_rowOf.clear();
    m_rows = 0;
    m_deadRows = 0;
    m_found = {};
}

bool SearchIndex::add(qint64 number, const ContactRef &contact)
{
    // Fields go in the Searches order: name, country, prefix, number. Name and country are cut to
    // the lengths the list shows.
    const bool added = m_columns[0].append(ListedPart(contact.Name, listNameLength)) &&
                       m_columns[1].append(ListedPart(contact.countryName, listCountryLength)) &&
                       m_columns[2].append(contact.countryPrefix) && m_columns[3].append(contact.PhoneMobile);
    if (!added)
        return false;
    m_rowOf.insert(number, m_rows++);
    return true;
}

void SearchIndex::forget(qint64 number)
{
    const quint32 *row = m_rowOf.find(number);
    if (!row)
        return;
    // The row's texts stay in the blocks. Only the contact's mapping goes, so found() no longer
    // reaches the row.
    ++m_deadRows;
    m_rowOf.remove(number);
}

void SearchIndex::update(qint64 number, const ContactRef &contact)
{
    // A contact the build has yet to reach is read as it is then.
    if (!m_built && !m_rowOf.contains(number) && !passedInBuild(number))
        return;
    // The contact gets a new row at the end. Invalidation happens when dead rows exceed half of
    // all rows plus 1024: with 10000 rows, at 6025 dead.
    forget(number);
    // Replaced rows stay in the blocks until there are many of them.
    if (!add(number, contact) || m_deadRows > qint64(m_rows) / 2 + deadRowsAllowed)
        invalidate();
}

void SearchIndex::remove(qint64 number)
{
    forget(number);
}

bool SearchIndex::canAnswer(const Searches &searches)
{
    bool any = false;
    for (const TextSearch *search : searches) {
        if (search->isEmpty())
            continue;
        // A search that compares accents cannot use folded texts. All empty searches also give
        // false.
        if (!search->ignoresAccents())
            return false;
        any = true;
    }
    return any;
}

bool SearchIndex::prepare(const ContactCache &contacts)
{
    // An unlimited count lets the whole build finish in one call. After a failed fit, invalidate()
    // leaves m_built false.
    buildSome(contacts, std::numeric_limits<size_t>::max());
    return m_built;
}

bool SearchIndex::buildSome(const ContactCache &contacts, size_t numbers)
{
    if (m_built)
        return true;
    // Only the first slice of a build reserves room.
    if (m_rows == 0 && m_buildPosition == 0) {
        for (Column &column : m_columns)
            column.reserve(size_t(contacts.size()));
        m_rowOf.reserve(contacts.size(), contacts.size());
    }
    bool fits = true;
    const auto addOnce = [&](qint64 number, const ContactRef &contact) {
        // A contact updated after the build passed it is indexed already.
        if (fits && !m_rowOf.contains(number))
            fits = add(number, contact);
    };
    const std::optional<size_t> next = contacts.forEachFrom(m_buildPosition, numbers, addOnce);
    // Texts too large for the blocks leave the index empty, and this reports that nothing is left
    // to do.
    if (!fits) {
        invalidate();
        return true;
    }
    if (next) {
        m_buildPosition = *next;
        return false;
    }
    m_built = true;
    return true;
}

void SearchIndex::search(const Searches &searches)
{
    // Every row starts as found, and each non-empty field then narrows the result.
    m_found.assign(m_rows, 1);
    for (size_t field = 0; field < searches.size(); ++field) {
        if (!searches[field]->isEmpty())
            m_columns[field].match(searches[field]->needle(), m_found);
    }
}

bool SearchIndex::found(qint64 number) const
{
    const quint32 *row = m_rowOf.find(number);
    // A row added after the last search has no result and counts as not found.
    return row && *row < m_found.size() && m_found[*row];
}
