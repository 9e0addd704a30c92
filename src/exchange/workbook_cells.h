#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

// The cells of a workbook as the file stores them, before they are shown: the values the
// producing program saved (formula results too) with the number format of each.
struct WorkbookCells {
    // What a workbook may hold at most: about 24 bytes a cell besides its text.
    static constexpr qint64 maxCells = 4'000'000;
    // Every sheet costs a little before it holds a cell, and a few bytes can name thousands.
    static constexpr int maxSheets = 64;

    struct Cell {
        enum class Kind : quint8 { Shared, Text, Number, Boolean };
        qint32 row;
        quint16 column;
        Kind kind;
        quint32 style; // the cell format's place in styles
        double value; // a number, a boolean, or the place of the text in strings or texts
    };

    QStringList sheetNames;
    std::vector<std::vector<Cell>> sheets;
    // The shared strings, and the texts of inline cells, formula results and errors.
    std::vector<QString> strings;
    std::vector<QString> texts;
    // The number format of each cell format, and the text of each number format.
    std::vector<quint32> styleFormats;
    QHash<quint32, QString> formatCodes;
    bool dates1904 = false;
    qint64 cellCount = 0;

    // The cell as a spreadsheet shows it.
    QString text(const Cell &cell) const;
};
