#pragma once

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
