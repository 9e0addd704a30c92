/*
 * Reads contact addresses from vCard text: lines are unfolded and split into property name,
 * parameters and value, and the FN, N and EMAIL values between BEGIN and END become one
 * MailRecipient per address, named by FN or else N. NewRecipients then keeps only the picked
 * addresses that are not already listed.
 */
#include "vcard_addresses.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cctype>

namespace {

// Files over 16 MiB yield no recipients, and the read is capped at the same size.
constexpr qint64 maxFileSize = 16 * 1024 * 1024;

struct Property {
    QString name;
    QStringList parameters;
    QByteArray value;
};

// Joins folded lines (a line break followed by a blank) and the soft breaks of quoted-printable
// values (a line ending in "=").
QList<QByteArray> unfoldedLines(QByteArray text)
{
    text.replace("\r\n", "\n");
    QList<QByteArray> lines;
    for (const QByteArray &line : text.split('\n')) {
        // A continuation is checked first; its leading blank or tab is dropped before the text is
        // appended.
        const bool continuation = !lines.isEmpty() && (line.startsWith(' ') || line.startsWith('\t'));
        const bool softBreak = !lines.isEmpty() && lines.last().endsWith('=')
            && lines.last().toUpper().contains("QUOTED-PRINTABLE");
        if (continuation)
            lines.last() += line.mid(1);
        else if (softBreak)
            lines.last() = lines.last().chopped(1) + line;
        else
            lines << line;
    }
    return lines;
}

Property parseLine(const QByteArray &line)
{
    Property property;
    const qsizetype colon = line.indexOf(':');
    // A line without a colon gives an empty name, which the parser ignores.
    if (colon < 0)
        return property;
    QStringList head = QString::fromUtf8(line.left(colon)).split(u';');
    QString name = head.takeFirst().toUpper();
    property.name = name.section(u'.', -1); // drops a group prefix ("item1.EMAIL")
    property.parameters = head;
    property.value = line.mid(colon + 1);
    return property;
}

QString decodedValue(const Property &property)
{
    QByteArray value = property.value;
    const bool quotedPrintable = std::any_of(property.parameters.begin(), property.parameters.end(),
        [](const QString &p) { return p.toUpper().endsWith(QStringLiteral("QUOTED-PRINTABLE")); });
    if (quotedPrintable) {
        QByteArray decoded;
        for (qsizetype i = 0; i < value.size(); ++i) {
            // An escape needs two hex digits after "=": "=C3=A9" decodes to the two bytes of "é",
            // while a trailing "=4" is kept as text.
            const bool escape = value[i] == '=' && i + 2 < value.size() && isxdigit(uchar(value[i + 1]))
                && isxdigit(uchar(value[i + 2]));
            if (escape) {
                decoded += QByteArray::fromHex(value.mid(i + 1, 2));
                i += 2;
            } else {
                decoded += value[i];
            }
        }
        value = decoded;
    }
    QString text = QString::fromUtf8(value);
    text.replace(QStringLiteral("\\n"), QStringLiteral(" "))
        .replace(QStringLiteral("\\N"), QStringLiteral(" "));
    static const QRegularExpression escaped(QStringLiteral(R"(\\([,;\\]))"));
    // Backslash-escaped commas, semicolons and backslashes lose the backslash, so "a\,b" becomes
    // "a,b".
    text.replace(escaped, QStringLiteral("\\1"));
    // A decoded line break or other control character would split the list row it goes into.
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    return text.trimmed();
}

// "Family;Given;Middle;Prefix;Suffix" as "Given Family".
QString nameFromParts(const QString &parts)
{
    const QStringList fields = parts.split(u';');
    // Missing fields are empty, so "Family" alone gives " Family", trimmed to "Family".
    return QStringList { fields.value(1), fields.value(0) }.join(u' ').trimmed();
}

}

QList<MailRecipient> ParseVCardAddresses(const QByteArray &text)
{
    QList<MailRecipient> entries;
    QString formattedName;
    QString structuredName;
    QStringList addresses;
    for (const QByteArray &line : unfoldedLines(text)) {
        const Property property = parseLine(line);
        if (property.name == QLatin1String("BEGIN")) {
            // Each BEGIN starts a card afresh, so a card without FN or N does not inherit the
            // previous card's name.
            formattedName.clear();
            structuredName.clear();
            addresses.clear();
        } else if (property.name == QLatin1String("FN")) {
            formattedName = decodedValue(property);
        } else if (property.name == QLatin1String("N")) {
            structuredName = nameFromParts(decodedValue(property));
        } else if (property.name == QLatin1String("EMAIL")) {
            addresses << decodedValue(property);
        } else if (property.name == QLatin1String("END")) {
            // FN is preferred; a card with neither gives recipients with an empty name.
            const QString name = formattedName.isEmpty() ? structuredName : formattedName;
            for (const QString &address : std::as_const(addresses))
                entries << MailRecipient { name, address };
            addresses.clear();
        }
    }
    return entries;
}

QList<MailRecipient> ReadVCardAddresses(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxFileSize)
        return {};
    return ParseVCardAddresses(file.read(maxFileSize));
}

QList<MailRecipient> NewRecipients(const QList<MailRecipient> &listed, const QList<MailRecipient> &picked)
{
    QSet<QString> known;
    for (const MailRecipient &recipient : listed)
        known.insert(recipient.address.toCaseFolded());
    QList<MailRecipient> added;
    for (const MailRecipient &recipient : picked) {
        const QString key = recipient.address.toCaseFolded();
        if (recipient.address.isEmpty() || known.contains(key))
            continue;
        known.insert(key);
        added << recipient;
    }
    return added;
}
