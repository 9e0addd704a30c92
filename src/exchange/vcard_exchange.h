#pragma once

#include "read_failure.h"
#include "sheet_table.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

class ContactStore;
class CountryList;

// Contacts to and from vCard files. The card layout itself comes from the vCard codec, handed
// in as two functions, so this side only maps cards to import rows and listed rows to cards.
class VcardExchange {
public:
    struct Card {
        QString name;
        // As a card holds it: with "+" and the country prefix when the contact has one.
        QString mobile;
        // The group's name, without the "GROUP:\" of the group value.
        QString group = {};
        // The contact's country as written: several countries may share its prefix.
        QString country = {};
        // Which of the card's numbers mobile is, in English: "mobile", "home", "work"...
        QString numberKind = {};
    };
    // Every whole card in a file's bytes, in order.
    using CardReader = std::function<std::vector<Card>(const QByteArray &)>;
    // The text of one card.
    using CardWriter = std::function<QString(const Card &)>;

    // The import's English column names, each the field it fills.
    static const QStringList &columnNames();
    // The cards as rows of a name, a mobile number, its country prefix, the country (the card's
    // own, or the one DiallingNumber::split finds), the group and the kind of number taken;
    // NoCards when there is none.
    static ReadFailure readTable(
        const QByteArray &bytes, const CardReader &reader, const CountryList &countries, SheetTable &table);
    // One card per listed row, in list order, with its group and country, written as UTF-8;
    // false with the reason when the file cannot be written.
    static bool write(ContactStore &store, const QString &path, const CardWriter &writer, QString *error);
};
