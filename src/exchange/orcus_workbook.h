#pragma once

#include "workbook_cells.h"
#include "workbook_reader.h"

#include <QByteArray>
#include <memory>

// An Office Open XML (.xlsx) workbook: its names, shared strings and formats read through
// liborcus, its sheets' stored cells read beside (XlsxSheetCells).
class OrcusWorkbook : public WorkbookReader {
public:
    // Reads the whole workbook from its bytes; on failure returns nullptr and sets failure.
    static std::unique_ptr<OrcusWorkbook> open(const QByteArray &bytes, ReadFailure &failure);

    QStringList sheetNames() const override { return m_cells.sheetNames; }
    ReadFailure readSheet(int index, SheetTable &table) override;

private:
    OrcusWorkbook() = default;

    WorkbookCells m_cells;
};
