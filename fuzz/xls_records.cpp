#include "fuzz_support.h"
#include "workbook_cells.h"
#include "xls_cell_values.h"
#include "xls_formula_tokens.h"

// Any bytes as the workbook stream of an Excel 97-2003 file, read without the container around
// it: cells stay within the cell limit and their sheets, and reading twice gives the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    const XlsCellValues values = XlsCellValues::read(bytes);
    FUZZ_CHECK(values.cellCount() >= 0 && values.cellCount() <= WorkbookCells::maxCells + 0xFFFF);
    const XlsCellValues again = XlsCellValues::read(bytes);
    FUZZ_CHECK(again.cellCount() == values.cellCount());
    for (int sheet = -1; sheet < 300; ++sheet) {
        FUZZ_CHECK(values.lacksFormulaResults(sheet) == again.lacksFormulaResults(sheet));
        for (const PlacedText &cell : values.cellsOf(sheet))
            FUZZ_CHECK(cell.row >= 0 && cell.row <= 0xFFFF && cell.column >= 0 && cell.column <= 2 * 0xFFFF);
    }
    // The same bytes as a formula's tokens.
    (void)XlsFormulaTokens::givesText(bytes);
    return 0;
}
