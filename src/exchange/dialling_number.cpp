/*
 * Converts between a prefix with a number and the "+..." form. international builds that form, and
 * split takes it apart by matching its leading digits against the country list. Both ignore
 * surrounding blanks, and split compares each country's trimmed prefix text with plain digits.
 */
#include "dialling_number.h"

#include "country_list.h"

namespace {

// Written between the digits of a number by phones and people alike.
bool isSeparator(QChar c)
{
    return c == u' ' || c == u'-' || c == u'.' || c == u'(' || c == u')';
}

} // namespace

QString DiallingNumber::international(const QString &countryPrefix, const QString &number)
{
    const QString prefix = countryPrefix.trimmed();
    const QString trimmed = number.trimmed();
    // A number that is empty or already starts with "+" needs no prefix.
    if (trimmed.isEmpty() || trimmed.startsWith(u'+'))
        return trimmed;
    // "00" dials out of the country: the number already holds its country prefix.
    if (trimmed.startsWith(QStringLiteral("00")))
        return u'+' + trimmed.mid(2);
    if (prefix.isEmpty())
        return trimmed;
    // A prefix of "+351" or "351" with "912" gives "+351912".
    return u'+' + (prefix.startsWith(u'+') ? prefix.mid(1) : prefix) + trimmed;
}

DiallingNumber::Parts DiallingNumber::split(const QString &number, const CountryList &countries)
{
    const QString trimmed = number.trimmed();
    Parts parts { {}, trimmed, {} };
    if (!trimmed.startsWith(u'+'))
        return parts;
    // The longest known prefix wins: "+1684" is American Samoa, not the "1" of its region.
    QString digits;
    qsizetype restAt = -1;
    // At most four digits are read, skipping separators, and each known prefix overrides the one
    // before: "+1 684..." tries 1, 16, 168 and 1684. restAt points just past the last digit that
    // matched.
    for (qsizetype i = 1; i < trimmed.size() && digits.size() < 4; ++i) {
        const QChar c = trimmed[i];
        if (isSeparator(c))
            continue;
        if (c < u'0' || c > u'9')
            break;
        digits += c;
        for (const CountryList::Country &country : countries.countries()) {
            if (country.prefix.text.trimmed() == digits) {
                parts.countryPrefix = digits;
                restAt = i + 1;
                break;
            }
        }
    }
    if (restAt < 0)
        return parts;
    qsizetype start = restAt;
    // Separators after the prefix are dropped, but "(" is kept as part of the number.
    while (start < trimmed.size() && isSeparator(trimmed[start]) && trimmed[start] != u'(')
        ++start;
    parts.number = trimmed.mid(start);
    int sharing = 0;
    for (const CountryList::Country &country : countries.countries()) {
        // The name is set from the first country with the prefix and cleared again when a second
        // one shares it, as "1" does.
        if (country.prefix.text.trimmed() == parts.countryPrefix && ++sharing == 1)
            parts.countryName = country.name;
    }
    if (sharing > 1)
        parts.countryName.clear();
    return parts;
}
