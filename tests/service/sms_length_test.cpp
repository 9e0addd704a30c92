/*
 * Checks SmsLength::of, which picks the GSM 7-bit encoding when every character has a GSM form and
 * UCS-2 otherwise. It counts the units the text takes and the parts it is sent in. One part holds
 * 160 septets or 70 UCS-2 units. Longer texts go in parts of 153 or 67, and a character that needs
 * two units is never split across parts.
 */
#include "sms_length.h"

#include <gtest/gtest.h>

namespace {

TEST(SmsLength, CountsUnitsAndPartsInTheEncodingTheTextNeeds)
{
    using Encoding = SmsLength::Encoding;
    const QString alpha = QString::fromUtf8("\u03b1"); // Greek small alpha: not in the GSM alphabet
    const QString euro = QString::fromUtf8("\u20ac");
    // Worked straddle cases. 152 letters plus a two-septet euro sign plus 152 letters is 306
    // units. The euro would take units 153 and 154, so part one stops at 152 and part two holds
    // the euro and 151 letters, leaving 1 letter for a third part. The emoji takes 2 UCS-2 units
    // after 66 letters, so part one stops at 66 and the remaining 7 units fit in part two.
    const struct {
        const char *name;
        QString text;
        Encoding encoding;
        int units;
        int parts;
    } cases[] = {
        { "empty", QString(), Encoding::Gsm7, 0, 0 },
        { "160 GSM characters fit one SMS", QString(160, u'a'), Encoding::Gsm7, 160, 1 },
        { "161 GSM characters take two parts of 153", QString(161, u'a'), Encoding::Gsm7, 161, 2 },
        { "306 GSM characters fill two parts", QString(306, u'a'), Encoding::Gsm7, 306, 2 },
        { "307 GSM characters take three", QString(307, u'a'), Encoding::Gsm7, 307, 3 },
        { "the euro sign takes two septets", QString(158, u'a') + euro, Encoding::Gsm7, 160, 1 },
        { "a euro sign that would straddle two parts goes whole to the next",
            QString(152, u'a') + euro + QString(152, u'a'), Encoding::Gsm7, 306, 3 },
        { "a line break as sent (CR LF) is two characters", QStringLiteral("Hi\r\nAnn"), Encoding::Gsm7, 7,
            1 },
        { "GSM accents stay GSM", QString::fromUtf8("\u00e9\u00e0\u00f1\u00dc"), Encoding::Gsm7, 4, 1 },
        { "a Portuguese tilde needs UCS-2", QString::fromUtf8("P\u00e3o"), Encoding::Ucs2, 3, 1 },
        { "70 UCS-2 characters fit one SMS", alpha + QString(69, u'a'), Encoding::Ucs2, 70, 1 },
        { "71 UCS-2 characters take two parts of 67", alpha + QString(70, u'a'), Encoding::Ucs2, 71, 2 },
        { "134 UCS-2 characters fill two parts", alpha + QString(133, u'a'), Encoding::Ucs2, 134, 2 },
        { "the euro sign counts one in UCS-2", alpha + euro, Encoding::Ucs2, 2, 1 },
        { "an emoji is two units and never split",
            QString(66, u'a') + QString::fromUtf8("\U0001F600") + QString(5, u'a'), Encoding::Ucs2, 73, 2 },
    };
    // The name is streamed into each expectation so a failure shows which case it was.
    for (const auto &c : cases) {
        const SmsLength length = SmsLength::of(c.text);
        EXPECT_EQ(length.encoding, c.encoding) << c.name;
        EXPECT_EQ(length.units, c.units) << c.name;
        EXPECT_EQ(length.parts, c.parts) << c.name;
    }
}

}
