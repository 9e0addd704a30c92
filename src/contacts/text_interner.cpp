/*
 * Stores where repeated texts sit: find() counts each lookup and checks the last hit before the
 * map, and remember() stores new texts while the column still shares.
 */
#include "text_interner.h"

#include <cstring>

namespace {
constexpr qint64 sampleSize = 256;    // values seen before judging the column
constexpr size_t maxDistinct = 4096;  // bounds the memory a column's lookup may take
} // namespace

const TextCell *TextInterner::find(QStringView text)
{
    if (!m_sharing)
        return nullptr;
    ++m_seen;
    // Same length and same UTF-16 units as the last hit, so no hash is needed.
    if (m_last && m_last->first.size() == size_t(text.size()) &&
        std::memcmp(m_last->first.data(), text.utf16(), m_last->first.size() * sizeof(char16_t)) == 0)
        return &m_last->second;
    const auto it = m_known.find(key(text));
    if (it == m_known.end())
        return nullptr;
    m_last = &*it;
    return &it->second;
}

void TextInterner::remember(QStringView text, TextCell cell)
{
    if (!m_sharing)
        return;
    // Sharing ends and the map is dropped at 4096 known texts, or once over half of 256 or more
    // lookups were new. For example, 300 seen with 151 known gives 302 > 300.
    if (m_known.size() >= maxDistinct || (m_seen >= sampleSize && qint64(m_known.size()) * 2 > m_seen)) {
        m_sharing = false;
        forget();
        return;
    }
    m_last = &*m_known.emplace(key(text), cell).first;
}
