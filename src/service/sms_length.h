#pragma once

#include <QString>

// How long a text message is as the phone network carries it: in the GSM 7-bit alphabet when
// every character belongs to it (160 per SMS, 153 per part once split; the characters of the
// extension table such as the euro sign take two), otherwise in UCS-2 (70 per SMS, 67 per part;
// a character outside the basic plane takes two). A part never ends in the middle of a character.
struct SmsLength {
    enum class Encoding { Gsm7, Ucs2 };

    Encoding encoding = Encoding::Gsm7;
    int units = 0; // septets (GSM) or 16-bit units (UCS-2)
    int parts = 0; // 0 for an empty text

    static SmsLength of(const QString &text);
};
