#pragma once

#include <QString>

// A number cell as a spreadsheet shows it through its number format: leading zeros, literal
// texts, percent, thousands, decimals, exponents, dates and times.
namespace CellText {
// formatCode is the format's text; when it is empty the workbook's built-in format numbered
// builtInFormat applies. Date serials count days of the 1900 date system.
QString ofNumber(double value, const QString &formatCode, int builtInFormat = 0);
// The text of a workbook's built-in number format, or "General" for one without a fixed text.
QString builtInCode(int builtInFormat);
bool isDateFormat(const QString &formatCode);
}
