#pragma once

#include <QStringList>
#include <vector>

// One sheet or text file as the import sees it: the column names of its first row and the
// texts of every further row, as a user would read them.
struct SheetTable {
    QStringList columnNames;
    std::vector<QStringList> rows;
};
