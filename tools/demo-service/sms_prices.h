#pragma once

#include <QList>
#include <QString>
#include <optional>

// The demo service's SMS price table, by dialling prefix.
struct SmsPrices {
    struct Entry {
        QString prefix;
        QString country;
        int cents;
    };

    static const QList<Entry> &all();
    static std::optional<Entry> find(const QString &prefix);
};
