#include "text_interner.h"

namespace {
constexpr qint64 sampleSize = 256;    // values seen before judging the column
constexpr size_t maxDistinct = 4096;  // bounds the memory a column's lookup may take
} // namespace

QString TextInterner::text(QByteArrayView utf8)
{
    if (!m_sharing)
        return QString::fromUtf8(utf8);
    ++m_seen;
    const std::string_view key(utf8.data(), size_t(utf8.size()));
    if (const auto it = m_known.find(key); it != m_known.end())
        return it->second;
    QString value = QString::fromUtf8(utf8);
    if (m_known.size() >= maxDistinct || (m_seen >= sampleSize && qint64(m_known.size()) * 2 > m_seen)) {
        m_sharing = false;
        m_known = {};
    } else {
        m_known.emplace(key, value);
    }
    return value;
}
