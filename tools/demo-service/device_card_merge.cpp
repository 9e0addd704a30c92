/*
 * Merges a device's vCard into the stored one. Both cards are split into logical lines, each
 * joining a property with its folded or quoted-printable continuation lines, and each tagged with
 * its property name in upper case without a group prefix. The stored card's order is kept. Its
 * lines of properties the device does not hold stay in place. The device's lines go in as one
 * block where the first stored line of a held property was, or before END when there is none. For
 * example, stored N, TEL, NOTE, TEL with TEL held and sent N, TEL:1, EMAIL gives N, TEL:1, EMAIL,
 * NOTE.
 */
#include "device_card_merge.h"

#include <QList>
#include <QSet>

namespace {
// Used both to join the physical lines inside one property and to join the lines of the result.
const QLatin1String crlf("\r\n");

// One property as written: its physical lines joined by CR LF.
struct LogicalLine {
    QString name; // upper case, without a group prefix such as "item1."
    QString text;
};

// The name ends at the first ';' or ':' and loses everything up to its last '.', so
// "item1.TEL;TYPE=CELL:1" gives "TEL". Without a '.', the index -1 plus one keeps the name whole.
QString propertyName(const QString &line)
{
    qsizetype end = 0;
    while (end < line.size() && line[end] != u';' && line[end] != u':')
        ++end;
    const QString name = line.left(end).trimmed();
    return name.mid(name.lastIndexOf(u'.') + 1).toUpper();
}

bool isQuotedPrintable(const QString &line)
{
    // Only the part before the first ':' is searched, that is the name and parameters, so a value
    // that contains the word does not count.
    return line.left(line.indexOf(u':')).contains(QLatin1String("QUOTED-PRINTABLE"), Qt::CaseInsensitive);
}

// A line starting with a blank or an empty one (base64 values end with one) continues the property
// before it, as does the line after a quoted-printable soft break ("=" at the end).
QList<LogicalLine> logicalLines(QString card)
{
    // Trailing line ends go first, because the empty piece they would leave after the split counts
    // as a continuation and would be appended to the last property.
    while (card.endsWith(u'\n') || card.endsWith(u'\r'))
        card.chop(1);
    QList<LogicalLine> lines;
    bool softBreak = false;
    // Splitting on LF and chopping a CR from each piece accepts both CR LF and bare LF input.
    for (QString physical : card.split(u'\n')) {
        if (physical.endsWith(u'\r'))
            physical.chop(1);
        const bool continues
            = softBreak || physical.isEmpty() || physical.front() == u' ' || physical.front() == u'\t';
        // Leading empty lines are dropped, and a continuation with no property before it starts a
        // property of its own.
        if (continues && !lines.isEmpty())
            lines.last().text += crlf + physical;
        else if (!physical.isEmpty())
            lines.append({ propertyName(physical), physical });
        // The test runs on the logical line so far, so a line ending in "=" joins the next one
        // only when its property is quoted-printable.
        softBreak = !lines.isEmpty() && physical.endsWith(u'=') && isQuotedPrintable(lines.last().text);
    }
    return lines;
}

bool isFrame(const QString &name)
{
    return name == QLatin1String("BEGIN") || name == QLatin1String("END") || name == QLatin1String("VERSION");
}

// Returns an empty string when no line has the name; a logical line's text is never empty, so
// empty always means absent.
QString firstNamed(const QList<LogicalLine> &lines, const QString &name)
{
    for (const LogicalLine &line : lines) {
        if (line.name == name)
            return line.text;
    }
    return {};
}

// Takes the stored line, then the sent one, then the fallback. VERSION has an empty fallback, so a
// VERSION that neither card has is left out.
QString frameLine(const QList<LogicalLine> &stored, const QList<LogicalLine> &sent, const QString &name,
    const QString &fallback)
{
    QString line = firstNamed(stored, name);
    if (line.isEmpty())
        line = firstNamed(sent, name);
    return line.isEmpty() ? fallback : line;
}
} // namespace

QString MergeDeviceCard(const QString &stored, const QString &sent, const QStringList &deviceProperties)
{
    const QSet<QString> held(deviceProperties.cbegin(), deviceProperties.cend());
    const QList<LogicalLine> storedLines = logicalLines(stored);
    const QList<LogicalLine> sentLines = logicalLines(sent);
    QSet<QString> storedNames;
    for (const LogicalLine &line : storedLines)
        storedNames.insert(line.name);
    QStringList fromDevice;
    for (const LogicalLine &line : sentLines) {
        // A held property always comes from the device, and any other property only when the
        // stored card lacks it, so in the example the stored N wins over the sent N. Repeated sent
        // lines are all kept.
        if (!isFrame(line.name) && (held.contains(line.name) || !storedNames.contains(line.name)))
            fromDevice << line.text;
    }

    QStringList merged { frameLine(
        storedLines, sentLines, QStringLiteral("BEGIN"), QStringLiteral("BEGIN:VCARD")) };
    const QString version = frameLine(storedLines, sentLines, QStringLiteral("VERSION"), {});
    if (!version.isEmpty())
        merged << version;
    // Set once the device block is in; any later stored lines of held properties are dropped.
    bool placed = false;
    for (const LogicalLine &line : storedLines) {
        if (isFrame(line.name))
            continue;
        if (!held.contains(line.name)) {
            merged << line.text;
        } else if (!placed) {
            merged << fromDevice;
            placed = true;
        }
    }
    // When no stored line has a held property, as with an empty held list or an empty stored card,
    // the block goes just before END.
    if (!placed)
        merged << fromDevice;
    merged << frameLine(storedLines, sentLines, QStringLiteral("END"), QStringLiteral("END:VCARD"));
    // The last line ends in CR LF as well.
    return merged.join(crlf) + crlf;
}
