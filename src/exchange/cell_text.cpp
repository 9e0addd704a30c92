/*
 * Turns a cell's number and its number format code into the text the cell shows. A code is split
 * into sections (positive, negative, zero, text), and each section into tokens, cached per code on
 * each thread. ofNumber picks a section by the value's sign; ofSection then sends it to date and
 * time layout, to fixed or scientific digit placement, or to literal-only or General output. Lower
 * helpers get magnitudes, and ofNumber adds the minus.
 */
#include "cell_text.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// Literal carries text to copy; Digit one of 0, # or ?; Date a lowered run of one date letter;
// Elapsed a bracketed h, m or s run; AmPm the marker as written.
enum class Kind { Literal, Digit, Point, Comma, Percent, Exponent, Text, General, Date, Elapsed, AmPm };

struct Token {
    Kind kind;
    QString text; // the literal, the placeholder, the date letters or the exponent's sign
};

// The sections of a format (positive; negative; zero; text), split outside quotes and brackets.
QStringList sections(const QString &code)
{
    // Starting with one empty section means an empty code still yields one section, so first() is
    // always valid.
    QStringList parts(QString {});
    bool quoted = false;
    bool bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (!quoted && !bracket && c == u';') {
            parts << QString();
            continue;
        }
        parts.last() += c;
        // Quote and bracket states end at their closing character; outside both, the character
        // after \, _ or * is copied unread, so a ';' there never splits a section.
        if (quoted)
            quoted = c != u'"';
        else if (bracket)
            bracket = c != u']';
        else if (c == u'"')
            quoted = true;
        else if (c == u'[')
            bracket = true;
        else if ((c == u'\\' || c == u'_' || c == u'*') && i + 1 < code.size())
            parts.last() += code.at(++i);
    }
    return parts;
}

bool isDateLetter(QChar c)
{
    const QChar lower = c.toLower();
    return lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's';
}

// "[$€-816]" gives "€"; "[h]" an elapsed time; colours, conditions and locales nothing.
void bracketToken(const QString &inside, QList<Token> &tokens)
{
    // "[$USD]", which has no dash, keeps everything after the '$'.
    if (inside.startsWith(u'$')) {
        const qsizetype dash = inside.indexOf(u'-');
        tokens.append({ Kind::Literal, inside.mid(1, dash < 0 ? -1 : dash - 1) });
        return;
    }
    const QString lower = inside.toLower();
    // A run of one repeated h, m or s, such as "[mm]", measures elapsed time; "[Red]" or "[>100]"
    // adds no token.
    if (!lower.isEmpty() && (lower.count(lower.at(0)) == lower.size())
        && (lower.at(0) == u'h' || lower.at(0) == u'm' || lower.at(0) == u's'))
        tokens.append({ Kind::Elapsed, lower });
}

QList<Token> tokens(const QString &section)
{
    QList<Token> list;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        // rest serves the word checks below. An unclosed quote or bracket takes the rest of the
        // section.
        const QString rest = section.mid(i);
        if (c == u'"') {
            const qsizetype end = section.indexOf(u'"', i + 1);
            list.append({ Kind::Literal, section.mid(i + 1, end < 0 ? -1 : end - i - 1) });
            i = end < 0 ? section.size() : end;
        } else if (c == u'\\' && i + 1 < section.size()) {
            list.append({ Kind::Literal, section.at(++i) });
        } else if (c == u'_' && i + 1 < section.size()) {
            // '_' stands for a space as wide as the next character, which is skipped.
            list.append({ Kind::Literal, QStringLiteral(" ") });
            ++i;
        } else if (c == u'*') {
            ++i; // a fill to the column's width
        } else if (c == u'[') {
            const qsizetype end = section.indexOf(u']', i + 1);
            bracketToken(section.mid(i + 1, end < 0 ? -1 : end - i - 1), list);
            i = end < 0 ? section.size() : end;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            list.append({ Kind::Digit, c });
        } else if (c == u'.') {
            list.append({ Kind::Point, c });
        } else if (c == u',') {
            list.append({ Kind::Comma, c });
        } else if (c == u'%') {
            list.append({ Kind::Percent, c });
        } else if ((c == u'E' || c == u'e') && i + 1 < section.size()
            && (section.at(i + 1) == u'+' || section.at(i + 1) == u'-')) {
            // The exponent token keeps its sign; an 'E' without a sign after it stays a literal.
            list.append({ Kind::Exponent, section.at(++i) });
        } else if (c == u'@') {
            list.append({ Kind::Text, c });
        } else if (rest.startsWith(QLatin1String("general"), Qt::CaseInsensitive)) {
            list.append({ Kind::General, {} });
            // i moves past the rest of the word, and the loop's ++i takes its last letter.
            i += 6;
        } else if (rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive)) {
            // The marker keeps its written case, so "am/pm" shows "am" and "AM/PM" shows "AM".
            list.append({ Kind::AmPm, rest.left(5) });
            i += 4;
        } else if (rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive)) {
            list.append({ Kind::AmPm, rest.left(3) });
            i += 2;
        } else if (isDateLetter(c)) {
            // A run of the same letter in either case becomes one lowered token: "MMM" gives
            // "mmm".
            qsizetype end = i;
            while (end < section.size() && section.at(end).toLower() == c.toLower())
                ++end;
            list.append({ Kind::Date, section.mid(i, end - i).toLower() });
            i = end - 1;
        } else {
            list.append({ Kind::Literal, c });
        }
    }
    return list;
}

bool has(const QList<Token> &list, Kind kind)
{
    return std::any_of(list.cbegin(), list.cend(), [kind](const Token &t) { return t.kind == kind; });
}

QString general(double value)
{
    // Fifteen digits keep every phone number whole and drop the binary noise of decimals.
    return QString::number(value, 'G', 15);
}

// The integer digits placed right to left in their placeholders, the first placeholder taking
// any left over; literals between them stay where they are.
QString integerPart(const QString &digits, const QList<Token> &part, bool grouping)
{
    // placeholders counts every digit token; required counts 0 and ?, which grouped output pads
    // with zeros.
    int placeholders = 0;
    int required = 0;
    for (const Token &t : part) {
        if (t.kind == Kind::Digit) {
            ++placeholders;
            if (t.text != u"#")
                ++required;
        }
    }
    // A zero integer part becomes empty, so '#' shows nothing for 0.5 while a '0' placeholder puts
    // the zero back.
    QString number = digits == u"0" ? QString() : digits;
    // Grouped output puts commas every three digits from the right and writes the whole number at
    // the first placeholder, keeping literals in order: "#,##0" with "1234" gives "1,234".
    if (grouping) {
        while (number.size() < required)
            number.prepend(u'0');
        for (qsizetype at = number.size() - 3; at > 0; at -= 3)
            number.insert(at, u',');
        QString text;
        bool placed = false;
        for (const Token &t : part) {
            if (t.kind == Kind::Literal)
                text += t.text;
            else if (t.kind == Kind::Digit && !placed)
                text += number, placed = true;
        }
        return text;
    }
    QString text;
    qsizetype next = number.size();
    int seen = 0;
    // Right to left, each placeholder takes the next digit and the leftmost takes all that remain.
    // Example: "000-000" with "12345" gives "012-345"; "00" with "12345" gives "12345".
    for (qsizetype i = part.size() - 1; i >= 0; --i) {
        const Token &t = part.at(i);
        if (t.kind == Kind::Literal) {
            text.prepend(t.text);
            continue;
        }
        if (t.kind != Kind::Digit)
            continue;
        ++seen;
        if (seen == placeholders) {
            const QString rest = number.left(next);
            // When no digits remain, the leftmost placeholder shows '0' for '0', a space for '?'
            // and nothing for '#'.
            text.prepend(rest.isEmpty() ? (t.text == u"0" ? QStringLiteral("0")
                                 : t.text == u"?"         ? QStringLiteral(" ")
                                                          : QString())
                                        : rest);
        } else if (next > 0) {
            text.prepend(number.at(--next));
        } else if (t.text == u"0") {
            text.prepend(u'0');
        } else if (t.text == u"?") {
            text.prepend(u' ');
        }
    }
    return text;
}

// The decimals placed left to right; trailing zeros of "#" vanish and of "?" become spaces.
QString fractionPart(const QString &digits, const QList<Token> &part)
{
    qsizetype significant = digits.size();
    while (significant > 0 && digits.at(significant - 1) == u'0')
        --significant;
    QString text;
    qsizetype next = 0;
    for (const Token &t : part) {
        if (t.kind == Kind::Literal) {
            text += t.text;
        } else if (t.kind == Kind::Digit) {
            const QChar digit = next < digits.size() ? digits.at(next) : u'0';
            // Example: decimals "50" give "5" with "0#", "50" with "00" and "5 " with "0?".
            if (next < significant || t.text == u"0")
                text += digit;
            else if (t.text == u"?")
                text += u' ';
            ++next;
        }
    }
    return text;
}

QString fixed(double value, const QList<Token> &list)
{
    // Splits at the first point; without one the fraction is empty and no point is written.
    const auto point
        = std::find_if(list.cbegin(), list.cend(), [](const Token &t) { return t.kind == Kind::Point; });
    const QList<Token> integer(list.cbegin(), point);
    const QList<Token> fraction
        = point == list.cend() ? QList<Token>() : QList<Token>(point + 1, list.cend());
    const int places = int(std::count_if(
        fraction.cbegin(), fraction.cend(), [](const Token &t) { return t.kind == Kind::Digit; }));
    // Rounding is to as many decimals as the fraction has placeholders, so 9.96 with "0.0" gives
    // "10.0", carrying into the integer part.
    const QString digits = QString::number(std::fabs(value), 'f', places);
    const qsizetype dot = digits.indexOf(u'.');
    QString text
        = integerPart(digits.left(dot < 0 ? digits.size() : dot), integer, has(integer, Kind::Comma));
    if (point != list.cend()) {
        const QString decimals = fractionPart(dot < 0 ? QString() : digits.mid(dot + 1), fraction);
        text += u'.' + decimals;
    }
    return text;
}

QString scientific(double value, const QList<Token> &list)
{
    const auto exponent
        = std::find_if(list.cbegin(), list.cend(), [](const Token &t) { return t.kind == Kind::Exponent; });
    const QList<Token> mantissa(list.cbegin(), exponent);
    const QList<Token> power(exponent + 1, list.cend());
    const int places = int(std::count_if(mantissa.cbegin(), mantissa.cend(), [](const Token &t) {
        return t.kind == Kind::Digit;
    })) - 1;
    // scale is the power of ten that brings the magnitude into [1, 10); zero keeps scale 0.
    int scale = value == 0 ? 0 : int(std::floor(std::log10(std::fabs(value))));
    double shown = value / std::pow(10.0, scale);
    // If rounding to the shown decimals reaches 10, the scale moves up: 9.996 with "0.00E+00"
    // would show "10.00" and so becomes "1.00E+01".
    if (std::fabs(std::round(shown * std::pow(10.0, qMax(places, 0))))
        >= 10 * std::pow(10.0, qMax(places, 0))) {
        ++scale;
        shown /= 10;
    }
    QString text = fixed(shown, mantissa);
    const int powerDigits = int(
        std::count_if(power.cbegin(), power.cend(), [](const Token &t) { return t.kind == Kind::Digit; }));
    // A negative exponent always shows '-', a positive one '+' only after "E+"; the exponent is
    // zero-padded to its digit count, so 12345 with "0.00E+00" gives "1.23E+04".
    const QString sign = scale < 0 ? QStringLiteral("-")
        : exponent->text == u"+"   ? QStringLiteral("+")
                                   : QString();
    return text + u'E' + sign + QString::number(std::abs(scale)).rightJustified(qMax(powerDigits, 1), u'0');
}

// Whether a "m" run means minutes: it follows an hour or comes before a second.
bool isMinute(const QList<Token> &list, qsizetype at)
{
    // The nearest earlier date or elapsed token ends the look back, and only an hour there makes
    // the run minutes.
    for (qsizetype i = at - 1; i >= 0; --i) {
        const Token &t = list.at(i);
        if (t.kind == Kind::Date || t.kind == Kind::Elapsed) {
            if (t.text.startsWith(u'h'))
                return true;
            break;
        }
    }
    // Otherwise the nearest later one must be seconds: "mm:ss" gives minutes, while the first "m"
    // of "m/d/yy h:mm" gives a month and its "mm" gives minutes.
    for (qsizetype i = at + 1; i < list.size(); ++i) {
        const Token &t = list.at(i);
        if (t.kind == Kind::Date || t.kind == Kind::Elapsed)
            return t.text.startsWith(u's');
    }
    return false;
}

QString padded(qint64 number, qsizetype width)
{
    return QString::number(number).rightJustified(width, u'0');
}

QString dateTime(double serial, const QList<Token> &list)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Decimals of a second follow the seconds as ".0", ".00" or ".000".
    int places = 0;
    // Only digit tokens right after a point count, up to three: "mm:ss.0" gives one.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).kind == Kind::Point)
            for (qsizetype j = i + 1; j < list.size() && list.at(j).kind == Kind::Digit && places < 3; ++j)
                ++places;
    }
    const qint64 unitsPerSecond = qint64(std::pow(10, places));
    // Rounding happens once, in units of the shown fraction of a second, so 59.96 seconds under
    // "ss.0" becomes a whole next minute.
    const qint64 units = std::llround(serial * 86400.0 * double(unitsPerSecond));
    const qint64 totalSeconds = units / unitsPerSecond;
    // days counts whole days of the serial, and the time of day is what remains. Serial 1 is 1
    // January 1900 and serial 61 is 1 March 1900.
    const qint64 days = totalSeconds / 86400;
    // Serials before 1900-03-01 count a 29 February 1900 that never was.
    const QDate date = QDate(1899, 12, days < 61 ? 31 : 30).addDays(days);
    const qint64 seconds = totalSeconds % 86400;
    // Any AM/PM marker turns hours to 1-12, and hour 0 shows as 12.
    const bool twelveHours = has(list, Kind::AmPm);
    const qint64 hour = seconds / 3600;
    QString text;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Token &t = list.at(i);
        const qsizetype width = t.text.size();
        switch (t.kind) {
        // Years of one or two letters give two digits, more give four. Month runs of 1-2 letters
        // give numbers, 3 a short name, 4 a long one and 5 or more its first letter; day runs of 3
        // and 4+ give weekday names. Hours, minutes and seconds pad to at most two digits.
        case Kind::Date:
            if (t.text.startsWith(u'y'))
                text += width <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
            else if (t.text.startsWith(u'm') && isMinute(list, i))
                text += padded(seconds / 60 % 60, qMin<qsizetype>(width, 2));
            else if (t.text.startsWith(u'm'))
                text += width <= 2 ? padded(date.month(), width)
                    : width == 3   ? english.monthName(date.month(), QLocale::ShortFormat)
                    : width == 4   ? english.monthName(date.month(), QLocale::LongFormat)
                                   : english.monthName(date.month(), QLocale::LongFormat).left(1);
            else if (t.text.startsWith(u'd'))
                text += width <= 2 ? padded(date.day(), width)
                    : width == 3   ? english.dayName(date.dayOfWeek(), QLocale::ShortFormat)
                                   : english.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (t.text.startsWith(u'h'))
                text += padded(
                    twelveHours ? (hour % 12 == 0 ? 12 : hour % 12) : hour, qMin<qsizetype>(width, 2));
            else
                text += padded(seconds % 60, qMin<qsizetype>(width, 2));
            break;
        case Kind::Elapsed:
            // Elapsed runs count all hours, minutes or seconds without wrapping at a day: 1.5 days
            // under "[h]" gives 36.
            text += padded(t.text.startsWith(u'h') ? totalSeconds / 3600
                    : t.text.startsWith(u'm')      ? totalSeconds / 60
                                                   : totalSeconds,
                width);
            break;
        case Kind::AmPm: {
            const bool pm = hour >= 12;
            // "a/p" gives its first or third letter; "am/pm" its first two or last two letters.
            if (t.text.size() == 3)
                text += pm ? t.text.at(2) : t.text.at(0);
            else
                text += pm ? t.text.mid(3, 2) : t.text.left(2);
            break;
        }
        case Kind::Point:
            // The fraction of a second is written once here, and the point's digit tokens are
            // skipped; with no places nothing is written.
            if (places > 0) {
                text += u'.' + padded(units % unitsPerSecond, places);
                while (i + 1 < list.size() && list.at(i + 1).kind == Kind::Digit)
                    ++i;
            }
            break;
        case Kind::Literal:
            text += t.text;
            break;
        default:
            break;
        }
    }
    return text;
}

QString ofSection(double value, const QList<Token> &list)
{
    if (has(list, Kind::Date) || has(list, Kind::Elapsed)) {
        // Outside the range of days that dates can show, the number is written as General.
        if (!std::isfinite(value) || value < 0 || value >= 2958466) // up to 9999-12-31
            return general(value);
        return dateTime(value, list);
    }
    const bool digits = has(list, Kind::Digit);
    QString number;
    if (!digits) {
        // A format of texts only shows them; "General" or "@" shows the number itself.
        if (!has(list, Kind::General) && !has(list, Kind::Text)) {
            // A literal-only section, such as a quoted "n/a", ignores the value.
            for (const Token &t : list)
                number += t.kind == Kind::Literal ? t.text : QString();
            return number;
        }
        QString text;
        for (const Token &t : list)
            text += t.kind == Kind::Literal                         ? t.text
                : (t.kind == Kind::General || t.kind == Kind::Text) ? general(value)
                                                                    : QString();
        return text;
    }
    double scaled = value;
    // Each '%' multiplies by 100: 0.125 with "0.0%" gives "12.5%".
    for (const Token &t : list)
        if (t.kind == Kind::Percent)
            scaled *= 100;
    // Literals before the first placeholder and after the last stay around the number.
    qsizetype first = 0;
    // first stops at the first digit or point and last at the last digit; the digit check above
    // guarantees that both exist.
    while (list.at(first).kind != Kind::Digit && list.at(first).kind != Kind::Point)
        ++first;
    qsizetype last = list.size() - 1;
    while (list.at(last).kind != Kind::Digit)
        --last;
    QList<Token> body;
    QString before;
    QString after;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Token &t = list.at(i);
        const QString shown = t.kind == Kind::Literal ? t.text
            : t.kind == Kind::Percent                 ? QStringLiteral("%")
                                                      : QString();
        // A '%' outside the digits is shown in place; one between digits only scales.
        if (i < first)
            before += shown;
        else if (i > last)
            after += shown;
        else if (t.kind != Kind::Percent)
            body.append(t);
    }
    number = has(body, Kind::Exponent) ? scientific(std::fabs(scaled), body) : fixed(std::fabs(scaled), body);
    return before + number + after;
}

// A workbook names few formats for many cells, so each is taken apart once.
const QList<QList<Token>> &parsed(const QString &code)
{
    // One cache per thread avoids locking, and it is emptied once it passes 4096 codes. Callers
    // use the returned reference before calling again, since the next call may insert or clear.
    thread_local QHash<QString, QList<QList<Token>>> formats;
    if (const auto found = formats.constFind(code); found != formats.cend())
        return *found;
    if (formats.size() > 4096)
        formats.clear();
    QList<QList<Token>> list;
    for (const QString &part : sections(code))
        list.append(tokens(part));
    return *formats.insert(code, list);
}

} // namespace

namespace CellText {

// Maps a built-in format number to its code; numbers without a case here, 0 included, fall to
// General.
QString builtInCode(int builtInFormat)
{
    switch (builtInFormat) {
    case 1:
        return QStringLiteral("0");
    case 2:
        return QStringLiteral("0.00");
    case 3:
        return QStringLiteral("#,##0");
    case 4:
        return QStringLiteral("#,##0.00");
    case 9:
        return QStringLiteral("0%");
    case 10:
        return QStringLiteral("0.00%");
    case 11:
        return QStringLiteral("0.00E+00");
    case 14:
        return QStringLiteral("mm/dd/yy");
    case 15:
        return QStringLiteral("d-mmm-yy");
    case 16:
        return QStringLiteral("d-mmm");
    case 17:
        return QStringLiteral("mmm-yy");
    case 18:
        return QStringLiteral("h:mm AM/PM");
    case 19:
        return QStringLiteral("h:mm:ss AM/PM");
    case 20:
        return QStringLiteral("h:mm");
    case 21:
        return QStringLiteral("h:mm:ss");
    case 22:
        return QStringLiteral("m/d/yy h:mm");
    case 37:
    case 38:
        return QStringLiteral("#,##0 ;(#,##0)");
    case 39:
    case 40:
        return QStringLiteral("#,##0.00;(#,##0.00)");
    case 45:
        return QStringLiteral("mm:ss");
    case 46:
        return QStringLiteral("[h]:mm:ss");
    case 47:
        return QStringLiteral("mm:ss.0");
    case 48:
        return QStringLiteral("##0.0E+0");
    case 49:
        return QStringLiteral("@");
    default:
        return QStringLiteral("General");
    }
}

bool isDateFormat(const QString &formatCode)
{
    // Only the first section decides, so a code whose later sections hold dates is not a date
    // format.
    const QList<Token> &list = parsed(formatCode).first();
    return has(list, Kind::Date) || has(list, Kind::Elapsed);
}

QString ofNumber(double value, const QString &formatCode, int builtInFormat)
{
    if (!std::isfinite(value))
        return general(value);
    const QList<QList<Token>> &parts = parsed(formatCode.isEmpty() ? builtInCode(builtInFormat) : formatCode);
    // A second section is for negative numbers, shown without their sign; a third for zero.
    if (value < 0 && parts.size() >= 2 && !parts.at(1).isEmpty())
        return ofSection(-value, parts.at(1));
    // Zero uses a third section only when the code has at least three; otherwise it falls to the
    // first.
    if (value == 0 && parts.size() >= 3)
        return ofSection(value, parts.at(2));
    const QList<Token> &list = parts.first();
    // Dates show negatives as General, and General or text formats print the value's own minus, so
    // only digit formats get a '-' added here. An empty second section, as in "0;", also ends
    // here. Example: -1234 with "#,##0 ;(#,##0)" takes the second section and gives "(1,234)".
    const bool ownSign = has(list, Kind::Date) || has(list, Kind::Elapsed)
        || (!has(list, Kind::Digit) && (has(list, Kind::General) || has(list, Kind::Text)));
    if (value < 0 && !ownSign)
        return u'-' + ofSection(-value, list);
    return ofSection(value, list);
}

} // namespace CellText
