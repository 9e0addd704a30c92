#include "freexl_workbook.h"

#include "cell_text.h"
#include "compound_file_check.h"
#include "workbook_cells.h"

#include <QFile>
#include <freexl.h>
#include <memory>

namespace {

// Integers become decimal text and doubles go through CellText with no format; text, date and time
// cells take FreeXL's own text. Any other cell type gives an empty string, which readSheet drops.
QString cellText(const FreeXL_CellValue &cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return QString::number(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return CellText::ofNumber(cell.value.double_value, QString());
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return cell.value.text_value ? QString::fromUtf8(cell.value.text_value) : QString();
    default:
        return {};
    }
}

} // namespace

// The handle is closed whenever freexl_open set it, including after a failed open.
FreexlWorkbook::~FreexlWorkbook()
{
    if (m_handle)
        freexl_close(m_handle);
}

std::unique_ptr<FreexlWorkbook> FreexlWorkbook::open(
    const QString &path, const QByteArray &bytes, ReadFailure &failure)
{
    if (!CompoundFileCheck::directoryIsSound(bytes)) {
        failure = ReadFailure::Damaged;
        return nullptr;
    }
    // FreeXL sets memory aside for every declared cell of every sheet as it opens the file.
    const qint64 cells = CompoundFileCheck::declaredCells(bytes);
    // A negative count means the directory could not be read, so the file is reported as damaged
    // rather than too large.
    if (cells < 0 || cells > SheetTable::maxCells) {
        failure = cells < 0 ? ReadFailure::Damaged : ReadFailure::TooLarge;
        return nullptr;
    }
    std::unique_ptr<FreexlWorkbook> book(new FreexlWorkbook);
    const QByteArray name = QFile::encodeName(path);
    // A failed open still holds memory; the destructor closes the handle either way.
    if (freexl_open(name.constData(), &book->m_handle) != FREEXL_OK) {
        failure = ReadFailure::Damaged;
        return nullptr;
    }
    unsigned int value = 0;
    if (freexl_get_info(book->m_handle, FREEXL_BIFF_PASSWORD, &value) == FREEXL_OK
        && value == FREEXL_BIFF_OBFUSCATED) {
        failure = ReadFailure::PasswordProtected;
        return nullptr;
    }
    unsigned int sheets = 0;
    if (freexl_get_info(book->m_handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) {
        failure = ReadFailure::Damaged;
        return nullptr;
    }
    for (unsigned short i = 0; i < sheets; ++i) {
        const char *sheetName = nullptr;
        if (freexl_get_worksheet_name(book->m_handle, i, &sheetName) != FREEXL_OK) {
            failure = ReadFailure::Damaged;
            return nullptr;
        }
        book->m_sheets << QString::fromUtf8(sheetName);
    }
    if (book->m_sheets.isEmpty()) {
        failure = ReadFailure::NoSheets;
        return nullptr;
    }
    book->m_values = XlsCellValues::read(CompoundFileCheck::workbookStream(bytes));
    // A second limit, applied to the separately read values rather than to FreeXL's cells.
    if (book->m_values.cellCount() > WorkbookCells::maxCells) {
        failure = ReadFailure::WorkbookTooLarge;
        return nullptr;
    }
    failure = ReadFailure::None;
    return book;
}

ReadFailure FreexlWorkbook::readSheet(int index, SheetTable &table)
{
    // The table is emptied first, so every failure below leaves it empty.
    table = {};
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (index < 0 || index >= m_sheets.size()
        || freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index)) != FREEXL_OK
        || freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK)
        return ReadFailure::Damaged;
    if (rows == 0 || columns == 0)
        return ReadFailure::EmptySheet;
    if (m_values.lacksFormulaResults(index))
        return ReadFailure::FormulaResultsMissing;
    std::vector<PlacedText> cells;
    for (unsigned int row = 0; row < rows; ++row) {
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(m_handle, row, column, &cell) != FREEXL_OK)
                return ReadFailure::Damaged;
            // Empty cells are dropped, so the table receives only cells that hold text.
            if (QString text = cellText(cell); !text.isEmpty())
                cells.push_back({ int(row), int(column), std::move(text) });
        }
    }
    // Numbers, booleans and formula results as the workbook shows them replace FreeXL's.
    const std::vector<PlacedText> &shown = m_values.cellsOf(index);
    cells.insert(cells.end(), shown.cbegin(), shown.cend());
    return fillSheetTable(std::move(cells), table);
}
