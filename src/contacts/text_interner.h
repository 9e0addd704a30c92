#pragma once

#include <QtGlobal>
#include <QStringView>
#include <string>
#include <string_view>
#include <unordered_map>

// Where a column keeps one cell's text: a place in its text blocks and a length in UTF-16
// units.
struct TextCell
{
    quint32 offset = 0;
    quint32 length = 0;
};

// Remembers where one column's repeated values (countries, prefixes, groups, import times) are
// already kept, so each is kept once. A column whose values turn out mostly distinct stops
// being looked up.
class TextInterner
{
public:
    TextInterner() = default;
    // The value found last is a node of this interner's own map: a copy would read another
    // column's cells through it.
    TextInterner(const TextInterner &) = delete;
    TextInterner &operator=(const TextInterner &) = delete;
    TextInterner(TextInterner &&) = default;
    TextInterner &operator=(TextInterner &&) = default;

    // False once the column turned out mostly distinct: nothing is looked up any more.
    bool isSharing() const { return m_sharing; }
    // Where this text is already kept, if it was remembered.
    const TextCell *find(QStringView text);
    void remember(QStringView text, TextCell cell);
    // The column's texts moved: nothing remembered holds.
    void forget()
    {
        m_known = {};
        m_last = nullptr;
    }

private:
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::u16string_view key) const noexcept { return std::hash<std::u16string_view>{}(key); }
    };
    static std::u16string_view key(QStringView text) { return {text.utf16(), size_t(text.size())}; }

    using Known = std::unordered_map<std::u16string, TextCell, Hash, std::equal_to<>>;
    Known m_known;
    // The value found or remembered last: rows often repeat the one before, and a comparison
    // costs less than a hash.
    const Known::value_type *m_last = nullptr;
    qint64 m_seen = 0;
    bool m_sharing = true;
};
