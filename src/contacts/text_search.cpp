#include "text_search.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {
bool isAccent(QChar c)
{
    return c.category() == QChar::Mark_NonSpacing;
}

// How each UTF-16 unit reads for the search: most units fold to one unit, a few to several
// ("ß" to "ss") and combining accents to nothing when accents are ignored. Worked out once for
// every unit, so a keystroke over many contacts costs a table look-up a letter.
class FoldTable
{
public:
    explicit FoldTable(bool ignoreAccents) : m_entries(std::make_unique<quint32[]>(0x10000))
    {
        for (char32_t unit = 0; unit < 0x10000; ++unit) {
            if (QChar::isSurrogate(unit)) {
                m_entries[unit] = single | unit;
                continue;
            }
            // Qt folds one unit to one unit; upper-casing first gives the full folding ("ß" to "ss").
            QString folded = QString(QChar(char16_t(unit))).normalized(QString::NormalizationForm_D);
            folded = folded.toUpper().toLower().toCaseFolded().normalized(QString::NormalizationForm_D);
            if (ignoreAccents)
                folded.removeIf(isAccent);
            if (folded.size() == 1) {
                m_entries[unit] = single | folded.at(0).unicode();
            } else {
                m_entries[unit] = quint32(m_expansions.size()) << 8 | quint32(folded.size());
                m_expansions.append(folded);
                m_longest = std::max(m_longest, int(folded.size()));
            }
        }
    }

    // The most units one unit folds to.
    int longest() const { return m_longest; }

    // Writes the folded unit at out; returns the end of what it wrote.
    char16_t *write(char16_t unit, char16_t *out) const
    {
        const quint32 entry = m_entries[unit];
        if (entry & single) {
            *out = char16_t(entry);
            return out + 1;
        }
        const QChar *from = m_expansions.constData() + (entry >> 8);
        for (quint32 i = 0; i < (entry & 0xff); ++i)
            *out++ = from[i].unicode();
        return out;
    }

private:
    static constexpr quint32 single = 0x10000;
    std::unique_ptr<quint32[]> m_entries;
    QString m_expansions; // the expansions one after another
    int m_longest = 1;
};

const FoldTable &tableFor(bool ignoreAccents)
{
    static const FoldTable withAccents(false);
    static const FoldTable withoutAccents(true);
    return ignoreAccents ? withoutAccents : withAccents;
}

// The text folded, in a buffer of this thread that the next call overwrites.
QStringView folded(QStringView text, bool ignoreAccents)
{
    if (text.isEmpty())
        return {};
    const FoldTable &table = tableFor(ignoreAccents);
    thread_local std::vector<char16_t> buffer;
    const size_t room = size_t(text.size()) * size_t(std::max(table.longest(), 2));
    if (buffer.size() < room)
        buffer.resize(room);
    char16_t *out = buffer.data();
    const QChar *in = text.constData();
    const QChar *end = in + text.size();
    for (; in != end; ++in) {
        if (in->isHighSurrogate() && in + 1 != end && in[1].isLowSurrogate()) {
            // Letters beyond the first plane (Deseret, Adlam...) fold one to one.
            const char32_t letter = QChar::toCaseFolded(QChar::surrogateToUcs4(in[0], in[1]));
            *out++ = QChar::highSurrogate(letter);
            *out++ = QChar::lowSurrogate(letter);
            ++in;
            continue;
        }
        out = table.write(in->unicode(), out);
    }
    return QStringView(buffer.data(), out - buffer.data());
}

bool hasAccents(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    return std::any_of(decomposed.begin(), decomposed.end(), isAccent);
}
} // namespace

TextSearch::TextSearch(const QString &typed)
    : m_ignoreAccents(!hasAccents(typed)), m_needle(folded(typed, m_ignoreAccents).toString())
{
}

bool TextSearch::foundIn(QStringView value) const
{
    return m_needle.isEmpty() || folded(value, m_ignoreAccents).contains(m_needle);
}

QStringView TextSearch::foldedIgnoringAccents(QStringView value)
{
    return folded(value, true);
}
