/*
 * Opens an .xlsx workbook in three passes over the same bytes: a check that its zip parts hold
 * well-formed XML, a liborcus read that fills m_cells through XlsxImportFactory, and a read of the
 * sheets' stored cells by XlsxSheetCells into the same m_cells. readSheet then turns one sheet's
 * stored cells into placed texts for fillSheetTable, so open must have succeeded before it is
 * called.
 */
#include "orcus_workbook.h"

#include "xlsx_import_factory.h"
#include "xlsx_sheet_cells.h"
#include "zip_xml_check.h"

#include <exception>
#include <orcus/orcus_xlsx.hpp>

std::unique_ptr<OrcusWorkbook> OrcusWorkbook::open(const QByteArray &bytes, ReadFailure &failure)
{
    // Parts that are not well-formed XML are reported as Damaged before liborcus sees them.
    if (!ZipXmlCheck::partsAreWellFormed(bytes)) {
        failure = ReadFailure::Damaged;
        return nullptr;
    }
    std::unique_ptr<OrcusWorkbook> book(new OrcusWorkbook);
    try {
        XlsxImportFactory factory(book->m_cells);
        orcus::orcus_xlsx filter(&factory);
        filter.read_stream(std::string_view(bytes.constData(), size_t(bytes.size())));
    } catch (const XlsxImportFactory::TooManySheets &) {
        failure = ReadFailure::WorkbookTooLarge;
        return nullptr;
    } catch (const std::exception &) {
        failure = ReadFailure::Damaged;
        return nullptr;
    }
    // When the second pass returns false, open gives WorkbookTooLarge.
    if (!XlsxSheetCells::read(bytes, book->m_cells)) {
        failure = ReadFailure::WorkbookTooLarge;
        return nullptr;
    }
    if (book->m_cells.sheetNames.isEmpty()) {
        failure = ReadFailure::NoSheets;
        return nullptr;
    }
    failure = ReadFailure::None;
    return book;
}

ReadFailure OrcusWorkbook::readSheet(int index, SheetTable &table)
{
    // The table is cleared first, so an index out of range leaves it empty.
    table = {};
    if (index < 0 || index >= m_cells.sheetNames.size())
        return ReadFailure::Damaged;
    std::vector<PlacedText> texts;
    const std::vector<WorkbookCells::Cell> &cells = m_cells.sheets[size_t(index)];
    texts.reserve(cells.size());
    for (const WorkbookCells::Cell &cell : cells)
        texts.push_back({ cell.row, cell.column, m_cells.text(cell) });
    return fillSheetTable(std::move(texts), table);
}
