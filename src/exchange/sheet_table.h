#pragma once

#include "read_failure.h"

#include <QStringList>
#include <vector>

// One sheet or text file as the import sees it: the column names of its first row and the
// texts of every further row, as a user would read them.
struct SheetTable {
    // The most cells a sheet may span; one stray cell far out would otherwise make billions.
    static constexpr qint64 maxCells = 20'000'000;

    QStringList columnNames;
    std::vector<QStringList> rows;
};

// The text a workbook shows at one place of a sheet.
struct PlacedText {
    int row;
    int column;
    QString text;
};

// Fills table from the texts of a sheet, in any order; a later text at a place replaces an
// earlier one. Rows keep their cells up to the last one filled, so a sheet of mostly empty
// cells costs what its content costs. A header with numbers in column pairs gets the number taken
// for each row (see PhoneColumnChoice). Gives EmptySheet or TooLarge when the sheet is so.
ReadFailure fillSheetTable(std::vector<PlacedText> cells, SheetTable &table);
