#pragma once

#include <QString>

// How a text is prepared for a dictionary look-up: the spaces around it are counted so they can
// be put back, and the key is the text without surrounding blanks and control characters.
struct LookupText
{
    qsizetype leadingSpaces = 0;
    qsizetype trailingSpaces = 0;
    QString key;

    static LookupText split(const QString &text);
    // Puts the counted spaces back around a non-empty result; an empty result gives the key.
    QString restore(const QString &result) const;
};

// Trims every character up to and including the space (control characters too) at both ends.
QString TrimBlanks(const QString &text);

// False for texts made only of digits, blanks, signs and currency marks (and an x between
// numbers, as in 1024 x 768): those are never translated.
bool HasLetters(const QString &text);
