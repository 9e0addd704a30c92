#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// The date and time cells of an OpenDocument workbook with their texts. liborcus keeps such
// cells as plain numbers without their format, so they are read from the content once more.
class OdsDateCells {
public:
    // Reads the workbook's content; a workbook that cannot be read has no date cells.
    static OdsDateCells read(const QByteArray &workbook);

    // The text of a date or time cell, or a null text for any other cell.
    QString text(int sheet, int row, int column) const;

    struct Cell {
        int row;
        int column;
        QString text;
    };
    // Every date and time cell of a sheet, in no particular order.
    QList<Cell> cellsOf(int sheet) const;

private:
    static quint64 key(int row, int column);
    // The texts of each sheet by row and column.
    QHash<int, QHash<quint64, QString>> m_sheets;
    qsizetype m_count = 0;
};
