#include "vcard_exchange.h"

#include "listed_rows.h"

#include <QSaveFile>

const QStringList &VcardExchange::columnNames()
{
    static const QStringList names = { QStringLiteral("Name"), QStringLiteral("Mobile Phone") };
    return names;
}

ReadFailure VcardExchange::readTable(const QByteArray &bytes, const CardReader &reader, SheetTable &table)
{
    table = {};
    if (bytes.isEmpty())
        return ReadFailure::Empty;
    const std::vector<Card> cards = reader ? reader(bytes) : std::vector<Card>();
    if (cards.empty())
        return ReadFailure::NoCards;
    table.columnNames = columnNames();
    table.rows.reserve(cards.size());
    for (const Card &card : cards)
        table.rows.push_back({ card.name, card.mobile });
    return ReadFailure::None;
}

bool VcardExchange::write(ContactStore &store, const QString &path, const CardWriter &writer, QString *error)
{
    QString text;
    ListedRows rows(store);
    rows.forEach([&] {
        text += writer({ rows.text(QStringLiteral("Name")), rows.text(QStringLiteral("PhoneMobile")),
            rows.text(QStringLiteral("countryPrefix")) });
        return true;
    });
    const QByteArray bytes = text.toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
