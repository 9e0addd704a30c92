#pragma once

#include "workbook_cells.h"

#include <QByteArray>

// The cells of each sheet of an Office Open XML workbook, read as the file stores them: shared
// and inline texts, numbers, booleans, errors and the results formulas were saved with, each
// with its cell format. liborcus's sheet reader stops at the first inline text, and passes
// over booleans given by formulas, so the sheets are read here.
namespace XlsxSheetCells {
// Adds the cells of the workbook's sheets, in workbook order, to those of cells; false when
// they pass WorkbookCells::maxCells.
bool read(const QByteArray &workbook, WorkbookCells &cells);
}
