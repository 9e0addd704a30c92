/*
 * Builds the service's public pages as HTML strings. Each public function prepares a body and
 * passes it to one private wrapper, which adds the document head, a heading that repeats the
 * title, and a fixed footer. Titles and user values are escaped before insertion; bodies go in as
 * given, so they must already be markup.
 */
#include "web_pages.h"

#include "sms_prices.h"

namespace {

QString page(const QString &title, const QString &body)
{
    // %1 appears twice, so the one escaped title fills both the title element and the h1. The body
    // fills %2 unescaped.
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body><h1>%1</h1>\n%2\n<p><em>Sendalix demo service (local stand-in).</em></p>"
                          "</body></html>\n")
        .arg(title.toHtmlEscaped(), body);
}

}

namespace WebPages {

QString home()
{
    return page(QStringLiteral("Sendalix"),
        QStringLiteral("<p>Send SMS messages, chat and keep your contacts everywhere.</p>"
                       "<ul><li><a href=\"/smscountrycents.html\">SMS prices by country</a></li>"
                       "<li><a href=\"/storagepricestable.html\">Storage prices</a></li></ul>"));
}

QString account(const QString &user)
{
    // The user name is escaped before it is inserted, so markup characters in a name show as text.
    return page(QStringLiteral("Your Sendalix account"),
        QStringLiteral("<p>Account: <strong>%1</strong></p><p>Sign in on this page to check or charge "
                       "your balance. The demo service keeps no balance.</p>")
            .arg(user.toHtmlEscaped()));
}

QString smsCountryPrices()
{
    QString rows;
    // One table row per SmsPrices::all() entry, in the order that list returns them.
    for (const SmsPrices::Entry &entry : SmsPrices::all()) {
        // The chained arg calls work in two steps: the first call fills %1 (escaped country) and
        // %2 (prefix, after a literal "+"), and the second call fills the remaining %3 with the
        // cents value.
        rows += QStringLiteral("<tr><td>%1</td><td>+%2</td><td>%3</td></tr>\n")
                    .arg(entry.country.toHtmlEscaped(), entry.prefix)
                    .arg(entry.cents);
    }
    return page(QStringLiteral("SMS prices by country"),
        QStringLiteral("<table border=\"1\"><tr><th>Country</th><th>Prefix</th><th>Euro cents per "
                       "message</th></tr>\n%1</table>")
            .arg(rows));
}

QString storagePrices(bool portuguese)
{
    // True selects the Portuguese title and text; false selects the English ones.
    if (portuguese) {
        return page(QStringLiteral("Pre\u00e7os de armazenagem"),
            QStringLiteral("<p>10 Mbytes gr\u00e1tis. 100 Mbytes por 1 \u20ac por m\u00eas.</p>"));
    }
    return page(QStringLiteral("Storage prices"),
        QStringLiteral("<p>10 Mbytes free. 100 Mbytes for \u20ac1 a month.</p>"));
}

}
