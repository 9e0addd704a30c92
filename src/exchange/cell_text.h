#pragma once

#include <QString>

// A number cell as a spreadsheet shows it: dates and times by their format, other numbers
// without a trailing ".0" or an exponent for phone-sized values.
namespace CellText {
QString ofNumber(double value, const QString &formatCode, int builtInFormat = 0);
// A date or time serial of the 1900 date system.
QString ofSerial(double serial, bool date, bool time);
bool isDateFormat(const QString &formatCode);
bool isTimeFormat(const QString &formatCode);
}
