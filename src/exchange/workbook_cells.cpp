/*
 * Turns one stored cell into the text a spreadsheet shows: text cells by looking up their index in
 * the shared strings or the texts, booleans as TRUE or FALSE, and numbers through their cell
 * format's number format.
 */
#include "workbook_cells.h"

#include "cell_text.h"

QString WorkbookCells::text(const Cell &cell) const
{
    switch (cell.kind) {
    case Cell::Kind::Shared:
    case Cell::Kind::Text: {
        const std::vector<QString> &store = cell.kind == Cell::Kind::Shared ? strings : texts;
        const auto index = size_t(cell.value);
        // An index past its store gives an empty text instead of a read out of range.
        return index < store.size() ? store[index] : QString();
    }
    case Cell::Kind::Boolean:
        return cell.value != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Cell::Kind::Number:
        break;
    }
    // A style past styleFormats uses format 0; an empty code falls back to the built-in code of
    // that format.
    const quint32 format = cell.style < styleFormats.size() ? styleFormats[cell.style] : 0;
    const QString code = formatCodes.value(format);
    // The 1904 date system counts its days from four years and a day later.
    const double value
        = dates1904 && CellText::isDateFormat(code.isEmpty() ? CellText::builtInCode(int(format)) : code)
        ? cell.value + 1462
        : cell.value;
    return CellText::ofNumber(value, code, int(format));
}
