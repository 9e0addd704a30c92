#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The pairs of English and Portuguese texts, looked up by exact (case-sensitive) key in both
// directions. Keys are the texts trimmed of leading and trailing blanks and control characters.
class Dictionary {
public:
    static Dictionary &instance();

    // Reads pairs of lines (English, then Portuguese) from a Windows-1252 file. A missing file
    // leaves the dictionary empty; a key held twice keeps its first translation for lookups.
    // keepResponsive, when given, is called every keepResponsiveIntervalMs while a long file loads.
    void load(const QString &path, const std::function<void()> &keepResponsive = {});
    static constexpr int keepResponsiveIntervalMs = 200;
    // Writes every pair in ascending order of the English key, atomically.
    bool save(const QString &path) const;
    void clear();

    std::optional<QString> portugueseFor(const QString &englishKey) const;
    std::optional<QString> englishFor(const QString &portugueseKey) const;

    // Adds the pair to each direction whose key is not present yet. Line breaks inside the texts
    // become spaces: the file holds one text per line.
    void addPair(const QString &english, const QString &portuguese);

    qsizetype size() const { return m_pairs.size(); }

    // Whether the file can hold the text so that it reads back equal: one line of characters
    // Windows-1252 has.
    static bool canStore(const QString &text);

private:
    struct Pair {
        QString englishKey;
        QString portuguese;
    };

    void append(const QString &english, const QString &portuguese);

    // Every English entry as loaded or added, duplicates included, so a save loses nothing.
    QList<Pair> m_pairs;
    QHash<QString, QString> m_toPortuguese;
    QHash<QString, QString> m_toEnglish;
};
