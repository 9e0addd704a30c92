#pragma once

#include "ods_date_cells.h"
#include "workbook_reader.h"

#include <QByteArray>
#include <memory>

namespace orcus::spreadsheet {
class document;
}

// An Office Open XML (.xlsx) or OpenDocument (.ods) workbook read through liborcus.
class OrcusWorkbook : public WorkbookReader {
public:
    enum class Format { Xlsx, Ods };

    ~OrcusWorkbook() override;

    // Reads the whole workbook from its bytes; on failure returns nullptr and sets failure.
    static std::unique_ptr<OrcusWorkbook> open(const QByteArray &bytes, Format format, ReadFailure &failure);

    QStringList sheetNames() const override { return m_sheets; }
    ReadFailure readSheet(int index, SheetTable &table) override;

private:
    OrcusWorkbook();
    void closeOpenString();

    std::unique_ptr<orcus::spreadsheet::document> m_document;
    QStringList m_sheets;
    OdsDateCells m_dates;
};
