#include "vcard_file_codec.h"

#include "vcard_codec.h"

namespace VcardFileCodec {

std::vector<VcardExchange::Card> read(const QByteArray &bytes)
{
    std::vector<VcardExchange::Card> cards;
    for (const ContactCard &card : ReadContactVCards(bytes))
        cards.push_back({ card.name, card.mobile });
    return cards;
}

QString write(const VcardExchange::Card &card)
{
    // A sent card begins with a line break; cards side by side in a file need none.
    QString text = BuildContactVCard(card.name, card.mobile);
    if (text.startsWith(QStringLiteral("\r\n")))
        text.remove(0, 2);
    return text;
}

}
