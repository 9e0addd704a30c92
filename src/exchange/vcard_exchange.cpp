/*
 * Turns cards from the handed-in reader into rows of the fixed import columns, and the contact
 * list's rows into cards through the handed-in writer. Reading splits each card's mobile number
 * against the country list into a prefix, a local number and a country. Writing walks the listed
 * rows in list order, joins each prefix and number into international form, adds up the card texts
 * and saves them in one write.
 */
#include "vcard_exchange.h"

#include "dialling_number.h"
#include "listed_rows.h"
#include "translator.h"

#include <QSaveFile>

const QStringList &VcardExchange::columnNames()
{
    // Built once; readTable pushes each row's fields in exactly this order, so a change here must
    // be matched there.
    static const QStringList names = { QStringLiteral("Name"), QStringLiteral("Mobile Phone"),
        QStringLiteral("Prefix"), QStringLiteral("Country"), QStringLiteral("Group"),
        QStringLiteral("Number taken") };
    return names;
}

ReadFailure VcardExchange::readTable(
    const QByteArray &bytes, const CardReader &reader, const CountryList &countries, SheetTable &table)
{
    // Cleared first, so every failure hands back an empty table rather than an earlier one.
    table = {};
    if (bytes.isEmpty())
        return ReadFailure::Empty;
    // A reader holding no function gives no cards and so ends as NoCards instead of being called.
    const std::vector<Card> cards = reader ? reader(bytes) : std::vector<Card>();
    if (cards.empty())
        return ReadFailure::NoCards;
    table.columnNames = columnNames();
    table.rows.reserve(cards.size());
    for (const Card &card : cards) {
        const DiallingNumber::Parts number = DiallingNumber::split(card.mobile, countries);
        const QString country = card.country.isEmpty() ? number.countryName : card.country;
        // An empty kind stays empty, so the last column is blank rather than a translation of
        // nothing.
        table.rows.push_back({ card.name, number.number, number.countryPrefix, country, card.group,
            card.numberKind.isEmpty() ? QString() : Translate(card.numberKind) });
    }
    return ReadFailure::None;
}

bool VcardExchange::write(ContactStore &store, const QString &path, const CardWriter &writer, QString *error)
{
    QString text;
    ListedRows rows(store);
    rows.forEach([&] {
        static const QString groupPrefix = QStringLiteral("GROUP:\\");
        QString group = rows.text(QStringLiteral("Group"));
        // Only a leading "GROUP:\" is taken off: "GROUP:\Friends" is written as "Friends", a group
        // without it as it stands.
        if (group.startsWith(groupPrefix))
            group.remove(0, groupPrefix.size());
        text += writer({ rows.text(QStringLiteral("Name")),
            DiallingNumber::international(
                rows.text(QStringLiteral("countryPrefix")), rows.text(QStringLiteral("PhoneMobile"))),
            group, rows.text(QStringLiteral("countryName")) });
        return true;
    });
    const QByteArray bytes = text.toUtf8();
    QSaveFile file(path);
    // QSaveFile replaces path only on commit, so a short write or a failed commit leaves any
    // earlier file untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
