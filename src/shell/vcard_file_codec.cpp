#include "vcard_file_codec.h"

#include "quoted_printable.h"
#include "vcard_codec.h"
#include "vcard_reader.h"
#include "win1252.h"

namespace {

const QString countryProperty = QStringLiteral("X-SENDALIX-COUNTRY");

// The kinds of number a contact may be reached at, best first, as the import names them.
struct NumberKind {
    const char *type;
    const char *kind;
};
constexpr NumberKind reachableKinds[] = { { "HOME", "home" }, { "WORK", "work" }, { "MSG", "other" },
    { "CAR", "other" }, { "VIDEO", "other" }, { "ISDN", "other" } };

bool isNumber(const VCardProperty &property)
{
    return property.name == u"TEL" && !property.text().trimmed().isEmpty();
}

// A card without a mobile number: its home number, else its work number, else any other that
// reaches a person (never a fax, pager or modem).
std::pair<QString, QString> bestOtherNumber(const VCard &card)
{
    for (const NumberKind &kind : reachableKinds) {
        for (const VCardProperty &property : card.properties) {
            if (isNumber(property) && property.hasType(QString::fromLatin1(kind.type))
                && !property.hasType(QStringLiteral("FAX")) && !property.hasType(QStringLiteral("PAGER")))
                return { property.text().trimmed(), QString::fromLatin1(kind.kind) };
        }
    }
    return {};
}

// Categories are separated by commas (vCard 3.0) or semicolons (2.1); an escaped one is text.
QString firstCategory(const VCard &card)
{
    const VCardProperty *categories = card.first(QStringLiteral("CATEGORIES"));
    QString first;
    const QString value = categories ? categories->value : QString();
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size())
            first += value[++i];
        else if (value[i] == u',' || value[i] == u';')
            break;
        else
            first += value[i];
    }
    return first.trimmed();
}

// A card line in 7-bit text: any other letter as quoted-printable UTF-8, as the rest of the card.
QString propertyLine(const QString &name, const QString &value)
{
    QString escaped = value;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u';', QStringLiteral("\\;")).replace(u',', QStringLiteral("\\,"));
    bool plain = true;
    for (const QChar c : escaped)
        plain = plain && c.unicode() >= 0x20 && c.unicode() <= 0x7E;
    if (plain)
        return name + u':' + escaped + QStringLiteral("\r\n");
    const QString head = name + QStringLiteral(";ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:");
    return head + QString::fromLatin1(QuotedPrintable::encode(escaped.toUtf8(), int(head.size())))
        + QStringLiteral("\r\n");
}

} // namespace

namespace VcardFileCodec {

std::vector<VcardExchange::Card> read(const QByteArray &bytes)
{
    const QList<ContactCard> contacts = ReadContactVCards(bytes);
    // The same cards again, for what the contact reading leaves out.
    QStringList lines = Win1252::splitLines(VCardReader::decodeCharset(bytes, {}));
    DecodeVCardLines(lines);
    const QList<VCard> cards = VCardReader::readCards(lines);
    std::vector<VcardExchange::Card> read;
    for (qsizetype i = 0; i < contacts.size(); ++i) {
        VcardExchange::Card card { contacts[i].name, contacts[i].mobile };
        if (i < cards.size()) {
            const VCard &whole = cards[i];
            if (!card.mobile.isEmpty())
                card.numberKind = QStringLiteral("mobile");
            else
                std::tie(card.mobile, card.numberKind) = bestOtherNumber(whole);
            card.group = firstCategory(whole);
            if (const VCardProperty *country = whole.first(countryProperty))
                card.country = country->text().trimmed();
        }
        read.push_back(card);
    }
    return read;
}

QString write(const VcardExchange::Card &card)
{
    QString text = BuildContactVCard(card.name, card.mobile);
    // A card sent to a server begins with a line break and has one after each encoded line; a
    // file holds neither.
    while (text.contains(QStringLiteral("\r\n\r\n")))
        text.replace(QStringLiteral("\r\n\r\n"), QStringLiteral("\r\n"));
    if (text.startsWith(QStringLiteral("\r\n")))
        text.remove(0, 2);
    QString extra;
    if (!card.group.isEmpty())
        extra += propertyLine(QStringLiteral("CATEGORIES"), card.group);
    if (!card.country.isEmpty())
        extra += propertyLine(countryProperty, card.country);
    const qsizetype end = text.lastIndexOf(QStringLiteral("END:VCARD"));
    text.insert(end < 0 ? text.size() : end, extra);
    return text;
}

}
