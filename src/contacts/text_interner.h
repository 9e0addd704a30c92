#pragma once

#include <QByteArrayView>
#include <QString>
#include <string>
#include <string_view>
#include <unordered_map>

// Turns one column's UTF-8 values into QStrings, sharing a single copy of each value that
// repeats (countries, prefixes, groups, import times), so a large table holds far fewer
// strings. A column whose values turn out mostly distinct stops being looked up.
class TextInterner
{
public:
    QString text(QByteArrayView utf8);

private:
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };

    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_known;
    qint64 m_seen = 0;
    bool m_sharing = true;
};
