#pragma once

#include "workbook_reader.h"
#include "xls_cell_values.h"

// An Excel 97-2003 workbook read through FreeXL.
class FreexlWorkbook : public WorkbookReader {
public:
    ~FreexlWorkbook() override;

    // Opens the file whose content is bytes; on failure returns nullptr and sets failure.
    static std::unique_ptr<FreexlWorkbook> open(
        const QString &path, const QByteArray &bytes, ReadFailure &failure);

    QStringList sheetNames() const override { return m_sheets; }
    ReadFailure readSheet(int index, SheetTable &table) override;

private:
    FreexlWorkbook() = default;

    const void *m_handle = nullptr;
    QStringList m_sheets;
    XlsCellValues m_values;
};
