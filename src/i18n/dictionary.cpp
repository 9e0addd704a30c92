/*
 * Keeps one process-wide dictionary. load reads alternating English and Portuguese lines through
 * append, which records every pair in m_pairs and the first translation of each trimmed key in
 * both hashes. save writes m_pairs back sorted by English key, with line breaks flattened. addPair
 * differs from append: a repeated English key adds no new pair, so additions made while running do
 * not add duplicates to the saved file. The reverse hash is keyed by trimmed Portuguese but holds
 * the untrimmed English text.
 */
#include "dictionary.h"

#include "lookup_text.h"
#include "win1252.h"

#include <QElapsedTimer>
#include <algorithm>

namespace {

// The first translation of a key wins; later ones are kept only for saving.
void insertIfAbsent(QHash<QString, QString> &table, const QString &key, const QString &value)
{
    if (!table.contains(key))
        table.insert(key, value);
}

// The file holds one text per line: a line break inside a text would shift every later pair.
QString oneLine(QString text)
{
    // The two-character Windows line end is replaced first so it becomes one space, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    return text.replace(u'\n', u' ');
}

}

Dictionary &Dictionary::instance()
{
    static Dictionary dictionary;
    return dictionary;
}

void Dictionary::load(const QString &path, const std::function<void()> &keepResponsive)
{
    // Loading replaces rather than merges: earlier pairs are dropped first, and also when the file
    // cannot be read.
    clear();
    const std::optional<QStringList> lines = Win1252::readLines(path);
    if (!lines)
        return;
    // Half the line count plus one also covers an odd last line: 5 lines give 3 pairs.
    const qsizetype pairCount = lines->size() / 2 + 1;
    m_pairs.reserve(pairCount);
    m_toPortuguese.reserve(pairCount);
    m_toEnglish.reserve(pairCount);
    QElapsedTimer sinceYield;
    sinceYield.start();
    for (qsizetype i = 0; i < lines->size(); i += 2) {
        const QString english = lines->at(i);
        // An odd trailing English line is paired with an empty Portuguese text.
        const QString portuguese = i + 1 < lines->size() ? lines->at(i + 1) : QString();
        append(english, portuguese);
        // A few times a second is enough for a window to stay painted; more only costs time.
        if (keepResponsive && sinceYield.elapsed() >= keepResponsiveIntervalMs) {
            keepResponsive();
            sinceYield.restart();
        }
    }
}

bool Dictionary::save(const QString &path) const
{
    QList<Pair> sorted = m_pairs;
    // A stable sort keeps duplicates of one key in load order, so the one lookups use still comes
    // first after a reload.
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const Pair &a, const Pair &b) { return a.englishKey < b.englishKey; });
    QStringList lines;
    lines.reserve(sorted.size() * 2);
    for (const Pair &pair : sorted)
        lines << oneLine(pair.englishKey) << oneLine(pair.portuguese);
    return Win1252::writeLines(path, lines);
}

void Dictionary::clear()
{
    m_pairs.clear();
    m_toPortuguese.clear();
    m_toEnglish.clear();
}

std::optional<QString> Dictionary::portugueseFor(const QString &englishKey) const
{
    const auto it = m_toPortuguese.constFind(englishKey);
    if (it == m_toPortuguese.cend())
        return std::nullopt;
    return *it;
}

std::optional<QString> Dictionary::englishFor(const QString &portugueseKey) const
{
    const auto it = m_toEnglish.constFind(portugueseKey);
    if (it == m_toEnglish.cend())
        return std::nullopt;
    return *it;
}

bool Dictionary::canStore(const QString &text)
{
    // A line break would split a pair in the file, and characters outside Windows-1252 would not
    // read back equal.
    return !text.contains(u'\n') && !text.contains(u'\r') && Win1252::unrepresentable(text).isEmpty();
}

void Dictionary::addPair(const QString &englishText, const QString &portugueseText)
{
    const QString english = oneLine(englishText);
    const QString portuguese = oneLine(portugueseText);
    const QString englishKey = TrimBlanks(english);
    // Unlike append, an English key already present is neither recorded again nor overridden.
    if (!m_toPortuguese.contains(englishKey)) {
        m_pairs.append({ englishKey, portuguese });
        m_toPortuguese.insert(englishKey, portuguese);
    }
    insertIfAbsent(m_toEnglish, TrimBlanks(portuguese), english);
}

void Dictionary::append(const QString &english, const QString &portuguese)
{
    const QString englishKey = TrimBlanks(english);
    m_pairs.append({ englishKey, portuguese });
    insertIfAbsent(m_toPortuguese, englishKey, portuguese);
    insertIfAbsent(m_toEnglish, TrimBlanks(portuguese), english);
}
