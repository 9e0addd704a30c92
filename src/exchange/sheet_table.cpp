/*
 * Turns a sheet's placed texts into a SheetTable. It drops empty texts and negative places, sorts
 * by place and bounds the sheet's span. Row 0 then becomes the column names and every later row a
 * table row, and any phone column pairs in the header add the number taken.
 */
#include "sheet_table.h"

#include "phone_column_choice.h"

#include <algorithm>

ReadFailure fillSheetTable(std::vector<PlacedText> cells, SheetTable &table)
{
    table = {};
    std::erase_if(
        cells, [](const PlacedText &cell) { return cell.text.isEmpty() || cell.row < 0 || cell.column < 0; });
    if (cells.empty())
        return ReadFailure::EmptySheet;
    // stable_sort keeps texts at the same place in their input order, so the loop's assignment
    // lets the later one replace the earlier.
    std::stable_sort(cells.begin(), cells.end(), [](const PlacedText &a, const PlacedText &b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    int lastColumn = 0;
    for (const PlacedText &cell : cells)
        lastColumn = std::max(lastColumn, cell.column);
    const qint64 rows = qint64(cells.back().row) + 1;
    // The span counts every row up to the last, empty ones included: last row 999 and last column
    // 19 make 1000 × 20 = 20,000 cells. qint64 keeps the product from overflowing.
    if (rows * (lastColumn + 1) > SheetTable::maxCells)
        return ReadFailure::TooLarge;
    // After sorting, the last cell holds the highest row; row 0 is the header, so rows − 1 table
    // rows remain.
    table.rows.resize(size_t(rows - 1));
    for (PlacedText &cell : cells) {
        QStringList &row = cell.row == 0 ? table.columnNames : table.rows[size_t(cell.row - 1)];
        while (row.size() < cell.column)
            row << QString();
        if (row.size() == cell.column)
            row << std::move(cell.text);
        else
            row[cell.column] = std::move(cell.text);
    }
    // The header is padded to lastColumn + 1, so every column that holds data has a name, even an
    // empty one.
    while (table.columnNames.size() <= lastColumn)
        table.columnNames << QString();
    if (const std::optional<PhoneColumnChoice> phones = PhoneColumnChoice::of(table.columnNames)) {
        phones->extendHeader(table.columnNames);
        for (QStringList &row : table.rows)
            phones->extendRow(row);
    }
    return ReadFailure::None;
}
