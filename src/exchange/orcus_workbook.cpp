#include "orcus_workbook.h"

#include "cell_text.h"
#include "ods_style_check.h"
#include "zip_xml_check.h"

#include <exception>
#include <ixion/address.hpp>
#include <ixion/cell_access.hpp>
#include <ixion/model_context.hpp>
#include <ixion/model_iterator.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>
#include <orcus/spreadsheet/shared_strings.hpp>
#include <orcus/spreadsheet/sheet.hpp>
#include <orcus/spreadsheet/styles.hpp>

namespace ss = orcus::spreadsheet;

namespace {

// Every sheet costs a few megabytes before it holds a cell (a store for each of its columns),
// and a workbook part can name thousands of sheets in a few bytes.
constexpr ss::sheet_t maxSheets = 64;

struct TooManySheets { };

class SheetLimitFactory : public ss::import_factory {
public:
    using ss::import_factory::import_factory;

    ss::iface::import_sheet *append_sheet(ss::sheet_t index, std::string_view name) override
    {
        if (index >= maxSheets)
            throw TooManySheets();
        return ss::import_factory::append_sheet(index, name);
    }
};

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Cells name their number format by its workbook identifier, not by its place in the store.
const ss::number_format_t *numberFormat(const ss::styles &styles, size_t identifier)
{
    for (size_t i = 0; i < styles.get_number_format_count(); ++i) {
        const ss::number_format_t *format = styles.get_number_format(i);
        if (format && format->identifier == identifier)
            return format;
    }
    return nullptr;
}

QString numberText(const ss::document &document, const ss::sheet &sheet, int row, int column, double value)
{
    const ss::styles &styles = document.get_styles();
    const ss::cell_format_t *format = styles.get_cell_format(sheet.get_cell_format(row, column));
    if (!format)
        return CellText::ofNumber(value, QString());
    const ss::number_format_t *number = numberFormat(styles, format->number_format);
    const QString code = number ? fromView(number->format_string) : QString();
    return CellText::ofNumber(value, code, int(format->number_format));
}

QString cellText(const ss::document &document, const OdsDateCells &dates, const ss::sheet &sheet,
    ixion::sheet_t index, int row, int column)
{
    const ixion::model_context &model = document.get_model_context();
    if (const QString date = dates.text(index, row, column); !date.isNull())
        return date;
    const ixion::cell_access cell = model.get_cell_access(ixion::abs_address_t(index, row, column));
    switch (cell.get_value_type()) {
    case ixion::cell_value_t::string:
        return fromView(cell.get_string_value());
    case ixion::cell_value_t::numeric:
        return numberText(document, sheet, row, column, cell.get_numeric_value());
    case ixion::cell_value_t::boolean:
        return cell.get_boolean_value() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
        return {};
    }
}

// Sets the text of a row's cell, padding the row with empty cells up to it.
void put(QStringList &row, int column, const QString &text)
{
    while (row.size() <= column)
        row << QString();
    row[column] = text;
}

} // namespace

OrcusWorkbook::OrcusWorkbook() = default;
OrcusWorkbook::~OrcusWorkbook() = default;

void OrcusWorkbook::closeOpenString()
{
    // A parse stopped inside a formatted string leaves the string store asserting, when it is
    // destroyed, that the string was finished; finishing it lets the document go.
    try {
        if (m_document && m_document->get_shared_strings())
            m_document->get_shared_strings()->commit_segments();
    } catch (const std::exception &) {
    }
}

std::unique_ptr<OrcusWorkbook> OrcusWorkbook::open(
    const QByteArray &bytes, Format format, ReadFailure &failure)
{
    if (!ZipXmlCheck::partsAreWellFormed(bytes)
        || (format == Format::Ods && !OdsStyleCheck::stylesAreSound(bytes))) {
        failure = ReadFailure::Damaged;
        return nullptr;
    }
    std::unique_ptr<OrcusWorkbook> book(new OrcusWorkbook);
    try {
        book->m_document = std::make_unique<ss::document>(ss::range_size_t { 1048576, 16384 });
        SheetLimitFactory factory(*book->m_document);
        const std::string_view stream(bytes.constData(), size_t(bytes.size()));
        if (format == Format::Xlsx) {
            orcus::orcus_xlsx filter(&factory);
            filter.read_stream(stream);
        } else {
            orcus::orcus_ods filter(&factory);
            filter.read_stream(stream);
        }
        book->m_document->recalc_formula_cells();
        if (format == Format::Ods)
            book->m_dates = OdsDateCells::read(bytes);
    } catch (const TooManySheets &) {
        book->closeOpenString();
        failure = ReadFailure::TooLarge;
        return nullptr;
    } catch (const std::exception &) {
        book->closeOpenString();
        failure = ReadFailure::Damaged;
        return nullptr;
    }
    for (size_t i = 0; i < book->m_document->get_sheet_count(); ++i)
        book->m_sheets << fromView(book->m_document->get_sheet_name(ss::sheet_t(i)));
    if (book->m_sheets.isEmpty()) {
        failure = ReadFailure::NoSheets;
        return nullptr;
    }
    failure = ReadFailure::None;
    return book;
}

ReadFailure OrcusWorkbook::readSheet(int index, SheetTable &table)
{
    table = {};
    if (index < 0 || index >= m_sheets.size())
        return ReadFailure::Damaged;
    try {
        const ss::sheet *sheet = m_document->get_sheet(ss::sheet_t(index));
        if (!sheet)
            return ReadFailure::Damaged;
        const ixion::abs_range_t range = sheet->get_data_range();
        if (!range.valid() || range.last.row < 0 || range.last.column < 0)
            return ReadFailure::EmptySheet;
        const int rows = range.last.row + 1;
        const int columns = range.last.column + 1;
        if (qint64(rows) * columns > SheetTable::maxCells)
            return ReadFailure::TooLarge;
        // Rows keep their cells up to the last one filled: a sheet of mostly empty cells costs
        // what its content costs, not what its area would.
        ixion::abs_rc_range_t area;
        area.first = ixion::abs_rc_address_t(0, 0);
        area.last = ixion::abs_rc_address_t(rows - 1, columns - 1);
        ixion::model_iterator cells = m_document->get_model_context().get_model_iterator(
            ixion::sheet_t(index), ixion::rc_direction_t::horizontal, area);
        table.rows.reserve(size_t(rows - 1));
        QStringList texts;
        for (; cells.has(); cells.next()) {
            const ixion::model_iterator::cell &cell = cells.get();
            if (cell.type != ixion::celltype_t::empty) {
                const QString text
                    = cellText(*m_document, m_dates, *sheet, ixion::sheet_t(index), cell.row, cell.col);
                if (!text.isEmpty())
                    put(texts, cell.col, text);
            }
            if (cell.col + 1 < columns)
                continue;
            if (cell.row == 0) {
                while (texts.size() < columns)
                    texts << QString();
                table.columnNames = texts;
            } else {
                table.rows.push_back(std::move(texts));
            }
            texts = {};
        }
        // Time cells are empty in liborcus's model; only the scan knows them.
        for (const OdsDateCells::Cell &date : m_dates.cellsOf(index)) {
            if (date.row >= rows || date.column >= columns)
                continue;
            QStringList &row = date.row == 0 ? table.columnNames : table.rows[size_t(date.row - 1)];
            if (date.column >= row.size() || row.at(date.column).isEmpty())
                put(row, date.column, date.text);
        }
    } catch (const std::exception &) {
        table = {};
        return ReadFailure::Damaged;
    }
    return ReadFailure::None;
}
