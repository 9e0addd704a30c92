#pragma once

#include "workbook_reader.h"

#include <QByteArray>
#include <memory>
#include <vector>

class QXmlStreamReader;

// An OpenDocument (.ods) workbook. Each cell reads as the text the producing program stored
// beside its value, which is the value as its format shows it; a cell without that text shows
// its value.
class OdsWorkbook : public WorkbookReader {
public:
    // Reads the whole workbook from its bytes; on failure returns nullptr and sets failure.
    static std::unique_ptr<OdsWorkbook> open(const QByteArray &bytes, ReadFailure &failure);

    QStringList sheetNames() const override { return m_sheets; }
    ReadFailure readSheet(int index, SheetTable &table) override;

private:
    OdsWorkbook() = default;
    ReadFailure readContent(QXmlStreamReader &xml);
    ReadFailure readCell(QXmlStreamReader &xml, qint64 row, qint64 &column, qint64 rowRepeat);

    QStringList m_sheets;
    std::vector<std::vector<PlacedText>> m_cells;
    qint64 m_cellCount = 0;
};
