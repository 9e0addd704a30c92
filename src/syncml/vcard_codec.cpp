/*
 * Converts between contacts and vCard text. BuildContactVCard writes a 2.1 card from a name, a
 * mobile number and the parts a server card had kept. Reading runs in this order: splitLines, then
 * DecodeVCardLines to undo quoted-printable and character sets, then VCardReader::readCards.
 * contactOf then takes the name and mobile and keeps the N value and the card's other sendable TEL
 * lines as ServerCardParts, so a later build sends them back. ReadContactVCard looks only at the
 * first card and takes only a CELL number, while ReadContactVCards falls back to a plain number.
 */
#include "vcard_codec.h"

#include "quoted_printable.h"
#include "vcard_reader.h"
#include "win1252.h"

namespace {

const QString encodedMarker = QStringLiteral(";ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:");

// Any character beyond ASCII needs UTF-8; a control character (a line break typed into a
// name) would otherwise end the property and start another.
bool needsEncoding(const QString &line)
{
    for (const QChar c : line) {
        // DEL (0x7F) and every non-ASCII character exceed 0x7E; tab is the only control character
        // allowed through.
        if (c.unicode() > 0x7E || (c.unicode() < 0x20 && c != u'\t'))
            return true;
    }
    return false;
}

QString encodedLine(const QString &line)
{
    const qsizetype colon = line.indexOf(u':');
    // The head keeps the name and parameters, so "FN:Ána" becomes
    // "FN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:" followed by the encoded UTF-8 of "Ána".
    const QString head = line.left(colon) + encodedMarker;
    const QByteArray value = line.mid(colon + 1).toUtf8();
    return head + QString::fromLatin1(QuotedPrintable::encode(value, static_cast<int>(head.size())))
        + QStringLiteral("\r\n");
}

QString nameOf(const VCard &card)
{
    const VCardProperty *formatted = card.first(QStringLiteral("FN"));
    const QString name = formatted ? formatted->text().trimmed() : QString();
    if (!name.isEmpty())
        return name;
    // Without a formatted name: given, additional and family names.
    const VCardProperty *structured = card.first(QStringLiteral("N"));
    if (!structured)
        return {};
    const QStringList parts = structured->components();
    QStringList words;
    // N is ordered family;given;additional, so "Silva;Ana;Maria;;" gives "Ana Maria Silva"; parts
    // that are missing or blank are skipped.
    for (const qsizetype index : { 1, 2, 0 }) {
        if (index < parts.size() && !parts[index].trimmed().isEmpty())
            words << parts[index].trimmed();
    }
    return words.join(u' ');
}

// A received property written again with its value decoded.
QString writtenLine(const VCardProperty &property)
{
    // ENCODING and CHARSET are left out because the value is already decoded, while the group, the
    // name's case and the other parameters stay as received.
    QString line = property.group.isEmpty() ? QString() : property.group + u'.';
    line += property.nameAsWritten;
    for (const QString &parameter : property.keptParameters)
        line += u';' + parameter;
    return line + u':' + property.value;
}

// A quoted parameter value or a second colon would be misread once the line is sent back.
bool safeToSendBack(const VCardProperty &property)
{
    const QString head = property.group + property.keptParameters.join(u';');
    // Only the group and the parameters are checked; a colon in the value is harmless because it
    // follows the first colon.
    return !head.contains(u':') && !head.contains(u'"');
}

ContactCard contactOf(const VCard &card, const VCardProperty *mobile)
{
    ContactCard contact { nameOf(card), mobile ? mobile->text().trimmed() : QString(), {} };
    const VCardProperty *structured = card.first(QStringLiteral("N"));
    // ";;;" keeps the structured name set even when the card has none, so BuildContactVCard writes
    // an empty N instead of falling back to the contact's name.
    contact.serverParts.structuredName = structured ? structured->value : QStringLiteral(";;;");
    for (const VCardProperty &property : card.properties) {
        // The chosen mobile is compared by address, so it is skipped even when another TEL line
        // holds the same number.
        if (property.name != u"TEL" || &property == mobile || property.text().trimmed().isEmpty())
            continue;
        if (safeToSendBack(property))
            contact.serverParts.otherNumbers << writtenLine(property);
    }
    return contact;
}

// A number that says nothing of its kind, or only that it is a voice or preferred one.
bool plainNumber(const VCardProperty &property)
{
    // A property with no types at all counts as plain.
    for (const QString &type : property.types) {
        if (type != u"VOICE" && type != u"PREF")
            return false;
    }
    return true;
}

const VCardProperty *mobileOf(const VCard &card)
{
    for (const VCardProperty &property : card.properties) {
        // An empty property means "no value", not a number.
        if (property.name == u"TEL" && property.hasType(QStringLiteral("CELL"))
            && !property.text().trimmed().isEmpty())
            return &property;
    }
    return nullptr;
}

}

QString BuildContactVCard(const QString &name, const QString &mobile, const ServerCardParts &serverParts)
{
    // A backslash starts an escape for card readers, so one that is part of the text is doubled.
    QString cardName = name;
    // A name such as "Ana (subcode)" is sent as "Ana"; this happens before backslashes are
    // doubled.
    cardName.remove(QStringLiteral(" (subcode)")).replace(u'\\', QStringLiteral("\\\\"));
    const QString cardMobile = QString(mobile).replace(u'\\', QStringLiteral("\\\\"));
    QStringList lines { QStringLiteral("BEGIN:VCARD"), QStringLiteral("VERSION:2.1"),
        QStringLiteral("N:") + serverParts.structuredName.value_or(cardName + QStringLiteral(";;;")) };
    // FN is written only when the name has something besides semicolons.
    if (!QString(cardName).remove(u';').isEmpty())
        lines << QStringLiteral("FN:") + cardName.trimmed();
    if (!cardMobile.trimmed().isEmpty())
        lines << QStringLiteral("TEL;CELL;VOICE:") + cardMobile.trimmed();
    lines << serverParts.otherNumbers;
    // Starting at 2 keeps BEGIN and VERSION plain; END is appended after the loop, so it is never
    // encoded either.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        if (needsEncoding(lines[i]))
            lines[i] = encodedLine(lines[i]);
    }
    lines << QStringLiteral("END:VCARD");

    QString card;
    for (const QString &line : lines)
        card += QStringLiteral("\r\n") + line;
    return card + QStringLiteral("\r\n");
}

void DecodeVCardLines(QStringList &lines)
{
    QStringList decoded;
    decoded.reserve(lines.size());
    for (const QString &line : VCardReader::joinLines(lines)) {
        const std::optional<VCardProperty> property = VCardReader::parseProperty(line);
        const bool quotedPrintable = property && property->encoding == u"QUOTED-PRINTABLE";
        // A line stays as received when it does not parse, when it has neither quoted-printable
        // nor a character set, or when its decoded value holds CR or LF, which would split the
        // property once written.
        if (!property || !(quotedPrintable || !property->charset.isEmpty()) || property->value.contains(u'\r')
            || property->value.contains(u'\n')) {
            decoded << line;
            continue;
        }
        decoded << writtenLine(*property);
    }
    lines = decoded;
}

std::optional<ContactCard> ReadContactVCard(const QString &text)
{
    QStringList lines = Win1252::splitLines(text);
    DecodeVCardLines(lines);
    const QList<VCard> cards = VCardReader::readCards(lines);
    if (cards.isEmpty())
        return std::nullopt;
    return contactOf(cards.first(), mobileOf(cards.first()));
}

std::optional<ContactCard> ReadContactVCard(const QByteArray &bytes)
{
    // An empty character set means UTF-8, with Windows-1252 used when the bytes are not valid
    // UTF-8.
    return ReadContactVCard(VCardReader::decodeCharset(bytes, {}));
}

QList<ContactCard> ReadContactVCards(const QByteArray &bytes)
{
    QStringList lines = Win1252::splitLines(VCardReader::decodeCharset(bytes, {}));
    DecodeVCardLines(lines);
    QList<ContactCard> contacts;
    for (const VCard &card : VCardReader::readCards(lines)) {
        const VCardProperty *mobile = mobileOf(card);
        // This scan runs only when the card has no usable CELL number; it stops at the first
        // non-empty plain TEL.
        for (qsizetype i = 0; !mobile && i < card.properties.size(); ++i) {
            const VCardProperty &property = card.properties[i];
            if (property.name == u"TEL" && plainNumber(property) && !property.text().trimmed().isEmpty())
                mobile = &property;
        }
        contacts << contactOf(card, mobile);
    }
    return contacts;
}
