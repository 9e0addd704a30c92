#include "cell_text.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace {

// The format's codes without quoted texts, escaped characters, colours and conditions.
QString formatLetters(const QString &code)
{
    QString letters;
    bool quoted = false;
    bool bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            quoted = c != u'"';
        } else if (bracket) {
            bracket = c != u']';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'[') {
            bracket = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u';') {
            break; // the first section decides
        } else {
            letters += c.toLower();
        }
    }
    return letters;
}

// Built-in formats of the workbook formats that carry no format text.
bool builtInDate(int id)
{
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

bool builtInTime(int id)
{
    return (id >= 18 && id <= 22) || (id >= 45 && id <= 47);
}

} // namespace

namespace CellText {

bool isDateFormat(const QString &formatCode)
{
    const QString letters = formatLetters(formatCode);
    return letters.contains(u'y') || letters.contains(u'd')
        || (letters.contains(u'm') && !isTimeFormat(formatCode));
}

bool isTimeFormat(const QString &formatCode)
{
    const QString letters = formatLetters(formatCode);
    return letters.contains(u'h') || letters.contains(u's');
}

QString ofSerial(double serial, bool date, bool time)
{
    const double days = std::floor(serial);
    const qint64 seconds = qRound64((serial - days) * 86400.0);
    const QDateTime moment
        = QDateTime(QDate(1899, 12, 30).addDays(qint64(days)), QTime(0, 0), Qt::UTC).addSecs(seconds);
    if (date && time)
        return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (time)
        return moment.toString(QStringLiteral("HH:mm:ss"));
    return moment.toString(QStringLiteral("yyyy-MM-dd"));
}

QString ofNumber(double value, const QString &formatCode, int builtInFormat)
{
    const bool date = formatCode.isEmpty() ? builtInDate(builtInFormat) : isDateFormat(formatCode);
    const bool time = formatCode.isEmpty() ? builtInTime(builtInFormat) : isTimeFormat(formatCode);
    if ((date || time) && std::isfinite(value) && value >= 0 && value < 2958466) // up to 9999-12-31
        return ofSerial(value, date, time);
    // Fifteen digits keep every phone number whole and drop the binary noise of decimals.
    return QString::number(value, 'g', 15);
}

} // namespace CellText
