#pragma once

#include <QString>

// Guesses which contact field a file column holds from its name (English and Portuguese
// synonyms). The guesses depend on the columns already seen: only the first column falls back
// to "Name", and only the first address column is "Address line 1". Returns the English label.
class FieldSuggester {
public:
    // Before each file or sheet.
    void reset();
    QString suggest(const QString &columnName);

private:
    bool m_firstColumn = true;
    bool m_addressSeen = false;
};
