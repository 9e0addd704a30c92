/*
 * Measures a text message the way the network carries it. Each character is looked up in the GSM
 * basic alphabet (width 1) and the extension table (width 2). The first character found in neither
 * switches the whole text to UCS-2, where a surrogate pair counts 2. The total units decide
 * between a single message and parts, and partsNeeded fills parts greedily, so a two-unit
 * character is never split across parts.
 */
#include "sms_length.h"

#include <QList>

namespace {

// The GSM 03.38 default alphabet and its extension table (reached by an escape, so two septets).
const QString basicAlphabet
    = QStringLiteral("@\u00a3$\u00a5\u00e8\u00e9\u00f9\u00ec\u00f2\u00c7\n\u00d8\u00f8\r\u00c5\u00e5"
                     "\u0394_\u03a6\u0393\u039b\u03a9\u03a0\u03a8\u03a3\u0398\u039e\u00c6\u00e6\u00df\u00c9"
                     " !\"#\u00a4%&'()*+,-./0123456789:;<=>?"
                     "\u00a1ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00c4\u00d6\u00d1\u00dc\u00a7"
                     "\u00bfabcdefghijklmnopqrstuvwxyz\u00e4\u00f6\u00f1\u00fc\u00e0");
const QString extensionTable = QStringLiteral("\f^{}\\[~]|\u20ac");

constexpr int singleGsm = 160;
constexpr int partGsm = 153;
constexpr int singleUcs2 = 70;
constexpr int partUcs2 = 67;

// Packs the characters, each of the given width, into parts of at most `capacity` units.
int partsNeeded(const QList<int> &widths, int capacity)
{
    int parts = 1;
    int used = 0;
    for (const int width : widths) {
        // A character that would overflow starts a new part. For example, 152 septets followed by
        // a euro sign (2) make 154, which exceeds 153, so the euro opens part two.
        if (used + width > capacity) {
            ++parts;
            used = 0;
        }
        used += width;
    }
    return parts;
}

}

SmsLength SmsLength::of(const QString &text)
{
    SmsLength length;
    QList<int> widths;
    widths.reserve(text.size());
    bool gsm = true;
    for (const QChar c : text) {
        if (basicAlphabet.contains(c)) {
            widths.append(1);
        } else if (extensionTable.contains(c)) {
            widths.append(2);
        } else {
            gsm = false;
            // The GSM widths gathered so far are thrown away, and the loop below recomputes them
            // for the whole text.
            break;
        }
    }
    if (!gsm) {
        length.encoding = Encoding::Ucs2;
        widths.clear();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool pair
                = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
            widths.append(pair ? 2 : 1);
            if (pair)
                ++i;
        }
    }
    for (const int width : std::as_const(widths))
        length.units += width;
    // An empty text returns with parts left at 0.
    if (length.units == 0)
        return length;
    // The single-message limit is checked against the total first. For example, 160 GSM septets
    // fit in one message, while 161 septets are packed into 153 + 8, giving 2 parts.
    const bool single = length.units <= (gsm ? singleGsm : singleUcs2);
    length.parts = single ? 1 : partsNeeded(widths, gsm ? partGsm : partUcs2);
    return length;
}
