#pragma once

#include "sheet_table.h"

#include <QByteArray>
#include <vector>

// The number, boolean and formula cells of an Excel 97-2003 workbook stream, shown through their
// number formats; formula cells show the result the file stores. FreeXL reads the text cells
// but drops formula texts, booleans and every number format, so these records are read again.
class XlsCellValues {
public:
    // Reads the stream's records; a stream of an older Excel, or one that breaks off, gives the
    // cells read until then.
    static XlsCellValues read(const QByteArray &stream);

    // The shown cells of a worksheet, counting worksheets only, in the order the file lists them.
    const std::vector<PlacedText> &cellsOf(int sheet) const;
    // Whether formula cells of the worksheet lack the text result their formula gives, which an
    // office suite calculates again as it opens the file: the file holds 0 in their place.
    bool lacksFormulaResults(int sheet) const;
    // How many cells were read; past WorkbookCells::maxCells the reading stopped.
    qint64 cellCount() const { return m_count; }

private:
    std::vector<std::vector<PlacedText>> m_sheets;
    std::vector<bool> m_withoutResult;
    qint64 m_count = 0;
};
