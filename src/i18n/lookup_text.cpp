/*
 * Prepares texts for a dictionary look-up. split records how many plain spaces surround a text and
 * trims all blanks to form the key. restore wraps a result back in those spaces. HasLetters
 * decides whether a key is looked up at all.
 */
#include "lookup_text.h"

namespace {

bool isBlank(QChar c)
{
    return c.unicode() <= u' ';
}

qsizetype countSpaces(const QString &text, bool fromStart)
{
    qsizetype count = 0;
    const qsizetype size = text.size();
    // Counts only U+0020: for "\t Hi  " leading is 0 and trailing is 2, while the key is "Hi".
    while (count < size && text.at(fromStart ? count : size - 1 - count) == u' ')
        ++count;
    return count;
}

bool isNoLetter(QChar c)
{
    static const QString signs = QStringLiteral(" $%&()*+-/0123456789=\\\u20AC\u00AA\u00BA");
    return signs.contains(c);
}

bool isMultiplicationSign(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if ((c != u'x' && c != u'X') || i == 0 || i == text.size() - 1)
        return false;
    auto spaceOrDigit = [](QChar n) { return n == u' ' || (n >= u'0' && n <= u'9'); };
    // In "1024 x 768" the x has a space on each side, so it counts as a sign. In "box" it sits
    // between letters and counts as a letter.
    return spaceOrDigit(text.at(i - 1)) && spaceOrDigit(text.at(i + 1));
}

}

QString TrimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool HasLetters(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isNoLetter(text.at(i)) && !isMultiplicationSign(text, i))
            return true;
    }
    return false;
}

LookupText LookupText::split(const QString &text)
{
    LookupText parts;
    parts.leadingSpaces = countSpaces(text, true);
    parts.trailingSpaces = countSpaces(text, false);
    parts.key = TrimBlanks(text);
    return parts;
}

QString LookupText::restore(const QString &result) const
{
    if (result.isEmpty())
        return key;
    return QString(leadingSpaces, u' ') + result + QString(trailingSpaces, u' ');
}
