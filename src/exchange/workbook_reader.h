#pragma once

#include "read_failure.h"
#include "sheet_table.h"

#include <QStringList>

// A workbook opened for import: its sheets, each read as column names and rows of texts.
class WorkbookReader {
public:
    virtual ~WorkbookReader() = default;
    virtual QStringList sheetNames() const = 0;
    // Fills table from the sheet at index; an empty sheet gives EmptySheet.
    virtual ReadFailure readSheet(int index, SheetTable &table) = 0;
};
