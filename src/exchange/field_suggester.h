#pragma once

#include <QString>
#include <QStringList>

// Guesses which contact field a file column holds from its name (English and Portuguese
// synonyms). The guesses depend on the columns already seen: only the first column falls back
// to "Name", and only the first address column is "Address line 1". Returns the English label.
class FieldSuggester {
public:
    // Before each file or sheet.
    void reset();
    QString suggest(const QString &columnName);
    // A whole header at once: the address books whose layout it recognises (our own exports,
    // Google, Outlook, Thunderbird, Yahoo) are mapped column by column, so that their name parts
    // make one name; any other header goes column by column through suggest.
    QStringList suggestAll(const QStringList &columnNames);

private:
    bool m_firstColumn = true;
    bool m_addressSeen = false;
};
