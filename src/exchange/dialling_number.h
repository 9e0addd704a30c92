#pragma once

#include <QString>

class CountryList;

// A contact's number in the international form "+<prefix><number>" that cards carry, and back.
class DiallingNumber {
public:
    struct Parts {
        QString countryPrefix;
        QString number;
        // Empty unless exactly one country dials the prefix.
        QString countryName;
    };

    // The number with the prefix before it; a number already written with "+" or without a
    // prefix stays as it is, and one dialled with "00" gets "+" instead.
    static QString international(const QString &countryPrefix, const QString &number);
    // Splits "+<prefix>..." at the longest prefix the country list knows; any other number is
    // kept whole, as written.
    static Parts split(const QString &number, const CountryList &countries);
};
