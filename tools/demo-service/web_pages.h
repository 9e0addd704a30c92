#pragma once

#include <QString>

// The demo service's public pages, as UTF-8 HTML.
namespace WebPages {
QString home();
QString account(const QString &user);
QString smsCountryPrices();
QString storagePrices(bool portuguese);
}
