#pragma once

#include "meu_string_tobject.h"

#include <QString>
#include <QVector>

// The countries and their international dialling prefixes, read from
// countryNameAndPrefixes.txt (a header line, then name and prefix lines in pairs).
class CountryList
{
public:
    struct Country
    {
        QString name;
        TmeuStringTobject prefix; // the prefix text is prefix.text
    };

    static constexpr const char *fileName = "countryNameAndPrefixes.txt";
    static constexpr int maxCountries = 500;

    // Reads the file beside the program; stops silently at a missing file or the 501st pair.
    static CountryList load();
    static CountryList load(const QString &path);

    const QVector<Country> &countries() const { return m_countries; }
    // The prefix of a country name ("" when the name is not in the list).
    QString prefixOf(const QString &name) const;

private:
    QVector<Country> m_countries;
};
