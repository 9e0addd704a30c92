/*
 * Plain helpers over QString: trimming, cutting to a length without splitting surrogate pairs,
 * taking fields and numbers off the front of a text, formatting sizes, dates and GUIDs, folding
 * names, and a file size looked up through the wild-card matcher.
 */
#include "text_helpers.h"

#include "matching_entries.h"

#include <QRandomGenerator>
#include <QThread>
#include <QUuid>
#include <cstring>

int Min(int a, int b)
{
    return a < b ? a : b;
}

int Max(int a, int b)
{
    return a > b ? a : b;
}

QString IntText(qint64 value, int width)
{
    // A negative width counts as 0; e.g. IntText(42, 5) gives "   42".
    return QString::number(value).rightJustified(Max(width, 0), ' ');
}

QString TextFrom(const QString &text, int position)
{
    // Positions of 1 or less give the whole text; e.g. TextFrom("abcdef", 3) gives "cdef".
    if (position <= 1)
        return text;
    return text.mid(position - 1);
}

QString TrimText(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Each UTF-16 unit is compared with the space, so characters above it, such as a no-break
    // space, are kept.
    while (first < last && text.at(first).unicode() <= ' ')
        ++first;
    while (last > first && text.at(last - 1).unicode() <= ' ')
        --last;
    return text.mid(first, last - first);
}

qsizetype FittingLength(QStringView text, qsizetype maxLength)
{
    if (text.size() <= maxLength)
        return text.size();
    // From here the text is longer than maxLength, so text[maxLength] exists for the pair test
    // below.
    if (maxLength <= 0)
        return 0;
    // A pair of surrogates is one character: it fits whole or not at all.
    if (text[maxLength - 1].isHighSurrogate() && text[maxLength].isLowSurrogate())
        return maxLength - 1;
    // For "ab", a pair and "c", a limit of 3 stops at 2 above, while a limit of 4 gives 4 here
    // because unit 3 is a low surrogate.
    return maxLength;
}

QString FitText(const QString &text, qsizetype maxLength)
{
    const qsizetype length = FittingLength(text, maxLength);
    qsizetype i = 0;
    // Until a surrogate shows up, the prefix is returned as it stands, and unchanged when nothing
    // is cut.
    while (i < length && !text[i].isSurrogate())
        ++i;
    if (i == length)
        return length == text.size() ? text : text.left(length);
    QString whole = text.left(i);
    whole.reserve(length);
    // From the first surrogate on, units are copied one by one: a high surrogate followed by its
    // low one goes in as a pair, and any lone surrogate is dropped.
    while (i < length) {
        const QChar c = text[i];
        if (!c.isSurrogate()) {
            whole += c;
            ++i;
        } else if (c.isHighSurrogate() && i + 1 < length && text[i + 1].isLowSurrogate()) {
            whole += c;
            whole += text[i + 1];
            i += 2;
        } else {
            ++i;
        }
    }
    return whole;
}

QString SplitFirst(QString &text, const QString &separator)
{
    // An empty separator is never found: the loops that cut fields with this must end.
    const qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator);
    if (at < 0) {
        QString head = text;
        text.clear();
        return head;
    }
    // e.g. "a;b" with ";" returns "a" and leaves "b"; a second call returns "b" and leaves an
    // empty text.
    const QString head = text.left(at);
    text.remove(0, at + separator.size());
    return head;
}

namespace {
bool isDigit(QChar c)
{
    return c >= '0' && c <= '9';
}
}

int TakeNumber(QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && !isDigit(text.at(start)) && text.at(start) != '+' && text.at(start) != '-')
        ++start;
    if (start == text.size()) {
        text.clear();
        return 0;
    }
    // The first character, a digit or a sign, is taken whatever it is, then only digits; e.g.
    // "ab-12cd" gives -12 and leaves "cd", while "-x" or an int overflow gives 0 but is still
    // removed.
    qsizetype end = start + 1;
    while (end < text.size() && isDigit(text.at(end)))
        ++end;
    bool ok = false;
    const int number = text.mid(start, end - start).toInt(&ok);
    text.remove(0, end);
    return ok ? number : 0;
}

QString SizeText(qint64 bytes, const QString &unitWord)
{
    if (bytes < 1024)
        return IntText(bytes) + ' ' + unitWord;
    static const struct {
        qint64 size;
        const char *letter;
    } units[]
        = { { qint64(1) << 40, " T" }, { qint64(1) << 30, " G" }, { qint64(1) << 20, " M" }, { 1024, " K" } };
    // Largest unit first; e.g. 1536 is below M, so K gives 1.5, padded to six characters: "   1.5
    // Kbytes".
    for (const auto &unit : units) {
        if (bytes >= unit.size)
            return QString::number(double(bytes) / double(unit.size), 'f', 1).rightJustified(6, ' ')
                + unit.letter + unitWord;
    }
    return {};
}

QString DateTimeText(const QDateTime &moment)
{
    const QString text = moment.isValid() ? moment.toString("yyyy-MM-dd HH:mm:ss") : QString();
    // An invalid moment, or text of any length other than 19, gives the fixed fallback text.
    return text.size() == 19 ? text : QStringLiteral("2000-01-01 10:10:10");
}

QString NewGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString NewGuidText(QRandomGenerator &source)
{
    QString text(guidTextLength, Qt::Uninitialized);
    WriteNewGuidText(source, reinterpret_cast<char16_t *>(text.data()));
    return text;
}

void WriteNewGuidText(QRandomGenerator &source, char16_t *out)
{
    quint32 words[4];
    source.fillRange(words);
    quint8 bytes[16];
    std::memcpy(bytes, words, sizeof bytes);
    bytes[6] = quint8((bytes[6] & 0x0F) | 0x40); // version 4: random
    bytes[8] = quint8((bytes[8] & 0x3F) | 0x80); // the RFC 4122 variant
    static const char digits[] = "0123456789ABCDEF";
    // Dashes go before bytes 4, 6, 8 and 10, giving groups of 8, 4, 4, 4 and 12 hex digits, 36
    // units in all.
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = u'-';
        *out++ = char16_t(digits[bytes[i] >> 4]);
        *out++ = char16_t(digits[bytes[i] & 0x0F]);
    }
}

QString FoldToAddressName(const QString &name)
{
    static const QString accented = QString::fromUtf8("áàãâäéèêëíìîïóòôõöúùûç");
    static const QString plain = QStringLiteral("aaaaaeeeeiiiiooooouuuc");
    QString text = name;
    // Blanks become underscores before trimming, so they are kept at the ends; e.g. " Ana " gives
    // "_ana_".
    text.replace(' ', '_');
    text = TrimText(text);
    // Only ASCII capitals are lowered; accented letters are mapped by their position in the list,
    // e.g. "Conceição" gives "conceicao".
    for (QChar &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
        const qsizetype at = accented.indexOf(c);
        if (at >= 0)
            c = plain.at(at);
    }
    return text;
}

void PauseMs(int milliseconds)
{
    if (milliseconds > 0)
        QThread::msleep(milliseconds);
}

qint64 FileSizeOf(const QString &path)
{
    // Hidden and system entries count too; when several match, the first in name order is used.
    const QFileInfoList entries = MatchingEntries(path, QDir::AllEntries | QDir::Hidden | QDir::System);
    // A folder entry has no size of its own.
    if (entries.isEmpty() || entries.first().isDir())
        return 0;
    return entries.first().size();
}
