/*
 * Reads country names and dialling prefixes from a text file into a capped list, and finds a
 * prefix by exact, case-sensitive name.
 */
#include "country_list.h"

#include "app_folder.h"
#include "win1252.h"

CountryList CountryList::load()
{
    return load(AppFolder::filePath(QString::fromLatin1(fileName)));
}

CountryList CountryList::load(const QString &path)
{
    CountryList list;
    const std::optional<QStringList> lines = Win1252::readLines(path);
    if (!lines)
        return list;
    for (qsizetype i = 1; i + 1 < lines->size() && list.m_countries.size() < maxCountries; i += 2)
        list.m_countries.push_back({lines->at(i), TmeuStringTobject(lines->at(i + 1))});
    return list;
}

QString CountryList::prefixOf(const QString &name) const
{
    for (const Country &country : m_countries) {
        if (country.name == name)
            return country.prefix.text;
    }
    return {};
}
