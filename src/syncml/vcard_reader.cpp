/*
 * Parses received vCard text into VCardProperty and VCard values. joinLines first rebuilds logical
 * property lines from folded and soft-broken physical lines. readCards tracks BEGIN and END depth
 * and passes each line at depth one to parseProperty. parseProperty splits the line into group,
 * name, parameters and value, and decodes quoted-printable values through decodeCharset. Colons
 * and semicolons inside double quotes never split, and values keep their backslash escapes until
 * text() or components() undo them.
 */
#include "vcard_reader.h"

#include "quoted_printable.h"
#include "win1252.h"

#include <QStringDecoder>

namespace {

const QString beginLine = QStringLiteral("BEGIN:VCARD");
const QString endLine = QStringLiteral("END:VCARD");

bool isEncodingWord(const QString &upper)
{
    return upper == u"QUOTED-PRINTABLE" || upper == u"BASE64" || upper == u"8BIT" || upper == u"7BIT"
        || upper == u"B";
}

// Splits at separator outside double quotes.
QStringList splitOutsideQuotes(const QString &text, QChar separator)
{
    QStringList parts;
    QString part;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        if (c == separator && !quoted) {
            parts << part;
            part.clear();
            continue;
        }
        part += c;
    }
    parts << part;
    return parts;
}

qsizetype colonOutsideQuotes(const QString &line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'"')
            quoted = !quoted;
        else if (line[i] == u':' && !quoted)
            return i;
    }
    return -1;
}

QString unquoted(QString text)
{
    text = text.trimmed();
    // Quotes are stripped only when they are at both ends; a lone '"' is returned as it is.
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        return text.mid(1, text.size() - 2);
    return text;
}

QString unescape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            // Any other escape, such as "\n", is kept with its backslash. "a\;b" becomes "a;b".
            if (next == u';' || next == u',' || next == u'\\') {
                out += next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

bool isEncodedLine(const QString &line)
{
    const qsizetype colon = colonOutsideQuotes(line);
    // A colon at position 0 means the line has no property name, so it does not count as encoded.
    return colon > 0 && line.left(colon).contains(u"QUOTED-PRINTABLE", Qt::CaseInsensitive);
}

QString withoutByteOrderMark(const QString &line)
{
    // A byte order mark before "BEGIN:VCARD" would otherwise stop the line matching.
    return line.startsWith(QChar(0xFEFF)) ? line.mid(1) : line;
}

}

bool VCardProperty::hasType(const QString &type) const
{
    // Types are stored in upper case, so the argument is matched whatever its case.
    return types.contains(type.toUpper());
}

QString VCardProperty::text() const
{
    return unescape(value);
}

QStringList VCardProperty::components() const
{
    QStringList parts;
    QString part;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // An escaped pair is copied whole, so "\;" does not split. For example, "Silva\;Jr;Ana"
        // gives "Silva;Jr" and "Ana".
        if (c == u'\\' && i + 1 < value.size()) {
            part += c;
            part += value[++i];
            continue;
        }
        if (c == u';') {
            parts << unescape(part);
            part.clear();
            continue;
        }
        part += c;
    }
    parts << unescape(part);
    return parts;
}

const VCardProperty *VCard::first(const QString &name) const
{
    for (const VCardProperty &property : properties) {
        // Names are stored in upper case, so a lower-case argument finds nothing.
        if (property.name == name)
            return &property;
    }
    return nullptr;
}

namespace VCardReader {

QStringList joinLines(const QStringList &lines)
{
    QStringList joined;
    bool encoded = false; // the property line being joined is quoted-printable
    bool softBreakOpen = false;
    bool versionThree = false;
    for (const QString &line : lines) {
        // After a soft break, the next physical line is appended even if it starts with a blank,
        // once the trailing "=" is removed. An empty line closes the break without adding
        // anything.
        if (softBreakOpen) {
            joined.last().chop(1);
            joined.last() += line;
            softBreakOpen = line.endsWith(u'=');
            continue;
        }
        // Empty lines are dropped only outside a soft break.
        if (line.isEmpty())
            continue;
        if ((line[0] == u' ' || line[0] == u'\t') && !joined.isEmpty()) {
            // vCard 2.1 folds before a blank that belongs to the value; 3.0 adds one of its own.
            joined.last() += versionThree ? line.mid(1) : line;
        } else {
            if (!joined.isEmpty()) {
                // The version is judged from the line before, so a "VERSION:3.0" line changes how
                // the folds after it are joined, and a new BEGIN resets it.
                const QString previous = joined.last().trimmed().toUpper();
                if (previous == beginLine)
                    versionThree = false;
                else if (previous.startsWith(u"VERSION:3"))
                    versionThree = true;
            }
            joined << line;
            encoded = isEncodedLine(line);
        }
        // A folded continuation keeps the encoded flag of its property line, so its own trailing
        // "=" can open a soft break too.
        softBreakOpen = encoded && line.endsWith(u'=');
    }
    return joined;
}

QString decodeCharset(const QByteArray &bytes, const QString &charset)
{
    const QString upper = charset.trimmed().toUpper();
    // A named character set other than UTF-8 is tried first. An unknown name or a decoding error
    // falls through to UTF-8.
    if (!upper.isEmpty() && upper != u"UTF-8" && upper != u"UTF8") {
        QStringDecoder decoder(upper.toLatin1().constData(), QStringConverter::Flag::Stateless);
        if (decoder.isValid()) {
            const QString text = decoder.decode(bytes);
            if (!decoder.hasError())
                return text;
        }
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // Invalid UTF-8 anywhere makes the whole byte array be read as Windows-1252.
    return utf8.hasError() ? Win1252::decode(bytes) : text;
}

std::optional<VCardProperty> parseProperty(const QString &line)
{
    const qsizetype colon = colonOutsideQuotes(line);
    // Both a missing colon (-1) and an empty head (0) give no property.
    if (colon <= 0)
        return std::nullopt;
    const QStringList head = splitOutsideQuotes(line.left(colon), u';');
    VCardProperty property;
    const QString fullName = head.first().trimmed();
    // The last dot splits the name, so "a.b.TEL" has the group "a.b".
    const qsizetype dot = fullName.lastIndexOf(u'.');
    property.group = dot >= 0 ? fullName.left(dot) : QString();
    property.nameAsWritten = dot >= 0 ? fullName.mid(dot + 1) : fullName;
    property.name = property.nameAsWritten.toUpper();
    if (property.name.isEmpty())
        return std::nullopt;
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QString parameter = head[i].trimmed();
        if (parameter.isEmpty())
            continue;
        const qsizetype equals = parameter.indexOf(u'=');
        const QString key = (equals >= 0 ? parameter.left(equals) : QString()).trimmed().toUpper();
        const QString value = equals >= 0 ? unquoted(parameter.mid(equals + 1)) : parameter;
        // A bare "QUOTED-PRINTABLE", as vCard 2.1 writes it, counts the same as
        // "ENCODING=QUOTED-PRINTABLE".
        if (key == u"ENCODING" || (key.isEmpty() && isEncodingWord(value.toUpper()))) {
            property.encoding = value.toUpper();
            continue;
        }
        if (key == u"CHARSET") {
            property.charset = value;
            continue;
        }
        property.keptParameters << parameter;
        // Bare words and TYPE values both become types: "TEL;CELL;VOICE" gives CELL and VOICE, and
        // "TYPE=work,pref" gives WORK and PREF.
        if (key.isEmpty() || key == u"TYPE") {
            for (const QString &type : value.split(u',', Qt::SkipEmptyParts))
                property.types << unquoted(type).toUpper();
        } else {
            property.parameters.append({ key, value });
        }
    }
    const QString value = line.mid(colon + 1);
    if (property.encoding == u"QUOTED-PRINTABLE")
        property.value = decodeCharset(QuotedPrintable::decode(value.toUtf8()), property.charset);
    else
        property.value = value;
    return property;
}

QList<VCard> readCards(const QStringList &lines)
{
    QList<VCard> cards;
    VCard card;
    int depth = 0;
    for (const QString &line : joinLines(lines)) {
        const QString trimmed = withoutByteOrderMark(line).trimmed();
        if (trimmed.compare(beginLine, Qt::CaseInsensitive) == 0) {
            // A nested BEGIN only raises the depth, and lines at any depth other than 1 are
            // skipped, so an embedded card's lines never reach the outer card.
            if (++depth == 1)
                card = VCard();
            continue;
        }
        if (trimmed.compare(endLine, Qt::CaseInsensitive) == 0) {
            // An END with no open card is ignored, and an unclosed card at the end of the input is
            // never added.
            if (depth > 0 && --depth == 0)
                cards << card;
            continue;
        }
        if (depth != 1)
            continue;
        if (std::optional<VCardProperty> property = parseProperty(line))
            card.properties << std::move(*property);
    }
    return cards;
}

}
