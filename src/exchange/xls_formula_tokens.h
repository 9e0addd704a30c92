#pragma once

#include <QByteArrayView>

// The parsed-expression tokens of an Excel 97-2003 formula, as far as the import needs them.
namespace XlsFormulaTokens {

// Whether the formula always gives a text: its last operation joins texts, is a text constant,
// is a text function, or is an IF whose branches both give a text. Tokens it does not know give
// false.
bool givesText(QByteArrayView tokens);

} // namespace XlsFormulaTokens
