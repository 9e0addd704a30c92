#include "text_interner.h"

namespace {
constexpr qint64 sampleSize = 256;    // values seen before judging the column
constexpr size_t maxDistinct = 4096;  // bounds the memory a column's lookup may take
} // namespace

const TextCell *TextInterner::find(QStringView text)
{
    if (!m_sharing)
        return nullptr;
    ++m_seen;
    const auto it = m_known.find(key(text));
    return it == m_known.end() ? nullptr : &it->second;
}

void TextInterner::remember(QStringView text, TextCell cell)
{
    if (!m_sharing)
        return;
    if (m_known.size() >= maxDistinct || (m_seen >= sampleSize && qint64(m_known.size()) * 2 > m_seen)) {
        m_sharing = false;
        m_known = {};
        return;
    }
    m_known.emplace(key(text), cell);
}
