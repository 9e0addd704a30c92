/*
 * Holds a fixed table of SMS prices in cents by dialling prefix, and looks a prefix up by exact
 * match.
 */
#include "sms_prices.h"

const QList<SmsPrices::Entry> &SmsPrices::all()
{
    // Built once on first use; the prefixes are stored without a plus sign or leading zeros.
    static const QList<Entry> entries {
        { "1", "United States and Canada", 4 },
        { "31", "Netherlands", 7 },
        { "33", "France", 6 },
        { "34", "Spain", 6 },
        { "39", "Italy", 6 },
        { "44", "United Kingdom", 5 },
        { "49", "Germany", 7 },
        { "55", "Brazil", 8 },
        { "244", "Angola", 12 },
        { "258", "Mozambique", 12 },
        { "351", "Portugal", 5 },
        { "352", "Luxembourg", 7 },
    };
    return entries;
}

std::optional<SmsPrices::Entry> SmsPrices::find(const QString &prefix)
{
    QString digits = prefix;
    // Every leading '+' and '0' is removed, so "+351" and "00351" both become "351" (Portugal, 5
    // cents). The match is exact, so "3519" finds nothing.
    while (digits.startsWith(u'+') || digits.startsWith(u'0'))
        digits.remove(0, 1);
    for (const Entry &entry : all()) {
        if (entry.prefix == digits)
            return entry;
    }
    return std::nullopt;
}
