/*
 * Gives liborcus's workbook reader one receiver for each kind of data, and all of them write into
 * the same WorkbookCells. Settings takes the date system. Strings appends shared strings in file
 * order. Styles keeps number format codes and the number format of each cell format. Resolver
 * turns A1 references into zero-based positions. The Sheet receivers drop every cell call, so the
 * factory only records sheet names and opens an empty cell list per sheet to be filled later.
 * append_sheet must be called with indexes 0, 1, 2 and so on in turn, which keeps sheetNames,
 * sheets and the receivers at matching positions.
 */
#include "xlsx_import_factory.h"

#include <QDate>
#include <cctype>
#include <stdexcept>
#include <utility>

namespace ss = orcus::spreadsheet;
namespace iface = orcus::spreadsheet::iface;

namespace {

// Decodes the view's bytes as UTF-8. The view need not end in a zero byte, because its size is
// passed along.
QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

// Cell addresses such as "B12" or "$B$12"; sheet names before a "!" are left to the caller.
class XlsxImportFactory::Resolver : public iface::import_reference_resolver {
public:
    // Drops everything through the last "!". It then reads an optional "$", letters as a base-26
    // column with A as 1, another optional "$", and decimal digits as the row. For "$B$12", B
    // gives column 2 and 12 gives row 12, returned as row 11, column 1. Lowercase letters count as
    // uppercase. Leftover characters, no letters, no digits, or a value past 16384 columns or
    // 1048576 rows throws std::invalid_argument.
    ss::src_address_t resolve_address(std::string_view address) override
    {
        if (const size_t bang = address.rfind('!'); bang != std::string_view::npos)
            address.remove_prefix(bang + 1);
        ss::src_address_t result { 0, 0, 0 };
        size_t at = 0;
        skipDollar(address, at);
        qint64 column = 0;
        // The bound stops adding letters once the column passes the limit, so a long run of
        // letters cannot overflow; the range check below then throws.
        for (;
             at < address.size() && std::isalpha(static_cast<unsigned char>(address[at])) && column <= 16384;
             ++at)
            column = column * 26 + (std::toupper(static_cast<unsigned char>(address[at])) - 'A' + 1);
        skipDollar(address, at);
        qint64 row = 0;
        // Remembers where the digits begin: at == digits after the loop means the address had no
        // row number.
        const size_t digits = at;
        for (; at < address.size() && std::isdigit(static_cast<unsigned char>(address[at])) && row <= 1048576;
             ++at)
            row = row * 10 + (address[at] - '0');
        if (column < 1 || column > 16384 || row < 1 || row > 1048576 || at == digits || at != address.size())
            throw std::invalid_argument("not a cell address");
        // Results are zero-based, within the sheet size that Sheet reports.
        result.row = ss::row_t(row - 1);
        result.column = ss::col_t(column - 1);
        return result;
    }

    // Splits at the first colon; a single cell such as "C3" becomes a range whose two ends are
    // both C3. Each end goes through resolve_address, so a sheet prefix on either end is dropped
    // and a malformed end throws.
    ss::src_range_t resolve_range(std::string_view range) override
    {
        const size_t colon = range.find(':');
        if (colon == std::string_view::npos) {
            const ss::src_address_t cell = resolve_address(range);
            return { cell, cell };
        }
        return { resolve_address(range.substr(0, colon)), resolve_address(range.substr(colon + 1)) };
    }

private:
    // Moves past at most one "$" marking an absolute row or column; the mark itself is not kept.
    static void skipDollar(std::string_view text, size_t &at)
    {
        if (at < text.size() && text[at] == '$')
            ++at;
    }
};

class XlsxImportFactory::Settings : public iface::import_global_settings {
public:
    explicit Settings(WorkbookCells &cells)
        : m_cells(cells)
    {
    }
    // Only the year decides the date system: 1904 selects 1904 dates and any other year the 1900
    // ones. Month and day are not looked at.
    void set_origin_date(int year, int, int) override { m_cells.dates1904 = year == 1904; }
    // The grammar is kept only so that the getter below returns what was set, which is xlsx until
    // then.
    void set_default_formula_grammar(ss::formula_grammar_t grammar) override { m_grammar = grammar; }
    ss::formula_grammar_t get_default_formula_grammar() const override { return m_grammar; }
    // The character set is not kept; fromView decodes every string as UTF-8.
    void set_character_set(orcus::character_set_t) override { }

private:
    WorkbookCells &m_cells;
    ss::formula_grammar_t m_grammar = ss::formula_grammar_t::xlsx;
};

// Strings are kept in the order the file gives them: their place is what cells name.
class XlsxImportFactory::Strings : public iface::import_shared_strings {
public:
    explicit Strings(WorkbookCells &cells)
        : m_cells(cells)
    {
    }
    // Both append and add store a new entry without looking for an equal string already kept. A
    // text given twice takes two indexes, each matching its place in the file's order.
    size_t append(std::string_view s) override { return keep(fromView(s)); }
    size_t add(std::string_view s) override { return keep(fromView(s)); }
    // Run formatting is dropped; only a run's text is kept, through append_segment.
    void set_segment_font(size_t) override { }
    void set_segment_bold(bool) override { }
    void set_segment_italic(bool) override { }
    void set_segment_font_name(std::string_view) override { }
    void set_segment_font_size(double) override { }
    void set_segment_font_color(
        ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override
    {
    }
    // Runs of a rich string are joined until commit_segments stores them as one shared string and
    // empties the buffer for the next one.
    void append_segment(std::string_view s) override { m_segments += fromView(s); }
    size_t commit_segments() override { return keep(std::exchange(m_segments, QString())); }

    // Returns the new string's index in cells.strings, which is its position in the file's order.
    size_t keep(QString text)
    {
        m_cells.strings.push_back(std::move(text));
        return m_cells.strings.size() - 1;
    }

private:
    WorkbookCells &m_cells;
    QString m_segments;
};

// Only number formats matter: each cell format's number format, and each number format's text.
class XlsxImportFactory::Styles : public iface::import_styles {
public:
    explicit Styles(WorkbookCells &cells)
        : m_cells(cells)
    {
    }
    void set_font_count(size_t) override { }
    void set_font_bold(bool) override { }
    void set_font_italic(bool) override { }
    void set_font_name(std::string_view) override { }
    void set_font_size(double) override { }
    void set_font_underline(ss::underline_t) override { }
    void set_font_underline_width(ss::underline_width_t) override { }
    void set_font_underline_mode(ss::underline_mode_t) override { }
    void set_font_underline_type(ss::underline_type_t) override { }
    void set_font_underline_color(
        ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override
    {
    }
    void set_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override { }
    void set_strikethrough_style(ss::strikethrough_style_t) override { }
    void set_strikethrough_type(ss::strikethrough_type_t) override { }
    void set_strikethrough_width(ss::strikethrough_width_t) override { }
    void set_strikethrough_text(ss::strikethrough_text_t) override { }
    size_t commit_font() override { return 0; }
    void set_fill_count(size_t) override { }
    void set_fill_pattern_type(ss::fill_pattern_t) override { }
    void set_fill_fg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {
    }
    void set_fill_bg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {
    }
    size_t commit_fill() override { return 0; }
    void set_border_count(size_t) override { }
    void set_border_style(ss::border_direction_t, ss::border_style_t) override { }
    void set_border_color(ss::border_direction_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
        ss::color_elem_t) override
    {
    }
    void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override { }
    size_t commit_border() override { return 0; }
    void set_cell_hidden(bool) override { }
    void set_cell_locked(bool) override { }
    void set_cell_print_content(bool) override { }
    void set_cell_formula_hidden(bool) override { }
    size_t commit_cell_protection() override { return 0; }
    void set_number_format_count(size_t) override { }
    // The identifier and code of a number format are held until commit_number_format files the
    // code under that identifier in formatCodes.
    void set_number_format_identifier(size_t id) override { m_formatId = quint32(id); }
    void set_number_format_code(std::string_view s) override { m_formatCode = fromView(s); }
    // Empties the held code, so a format that gives no code of its own is filed with an empty code
    // rather than the previous one.
    size_t commit_number_format() override
    {
        m_cells.formatCodes.insert(m_formatId, std::exchange(m_formatCode, QString()));
        return m_cells.formatCodes.size() - 1;
    }
    void set_cell_xf_count(size_t) override { }
    void set_cell_style_xf_count(size_t) override { }
    void set_dxf_count(size_t) override { }
    void set_xf_font(size_t) override { }
    void set_xf_fill(size_t) override { }
    void set_xf_border(size_t) override { }
    void set_xf_protection(size_t) override { }
    // Holds the number format of the cell format being read until one of the commits below.
    void set_xf_number_format(size_t index) override { m_xfFormat = quint32(index); }
    void set_xf_style_xf(size_t) override { }
    void set_xf_apply_alignment(bool) override { }
    void set_xf_horizontal_alignment(ss::hor_alignment_t) override { }
    void set_xf_vertical_alignment(ss::ver_alignment_t) override { }
    // Appends the held number format to styleFormats, one entry per cell format in commit order,
    // and resets it to 0 for the next cell format.
    size_t commit_cell_xf() override
    {
        m_cells.styleFormats.push_back(std::exchange(m_xfFormat, 0));
        return m_cells.styleFormats.size() - 1;
    }
    // Style and differential formats are not kept, but their held number format is still reset so
    // it does not pass on to the next cell format.
    size_t commit_cell_style_xf() override { return commitOther(); }
    size_t commit_dxf() override { return commitOther(); }
    void set_cell_style_count(size_t) override { }
    void set_cell_style_name(std::string_view) override { }
    void set_cell_style_xf(size_t) override { }
    void set_cell_style_builtin(size_t) override { }
    void set_cell_style_parent_name(std::string_view) override { }
    size_t commit_cell_style() override { return 0; }

private:
    size_t commitOther()
    {
        m_xfFormat = 0;
        return 0;
    }

    WorkbookCells &m_cells;
    quint32 m_formatId = 0;
    QString m_formatCode;
    quint32 m_xfFormat = 0;
};

// The sheets' cells are read on their own (XlsxSheetCells); liborcus's reading of them is let go.
class XlsxImportFactory::Sheet : public iface::import_sheet {
public:
    // Every cell call is dropped; XlsxSheetCells::read fills the cell lists that append_sheet
    // opens.
    void set_auto(ss::row_t, ss::col_t, std::string_view) override { }
    void set_string(ss::row_t, ss::col_t, ss::string_id_t) override { }
    void set_value(ss::row_t, ss::col_t, double) override { }
    void set_bool(ss::row_t, ss::col_t, bool) override { }
    void set_date_time(ss::row_t, ss::col_t, int, int, int, int, int, double) override { }
    void set_format(ss::row_t, ss::col_t, size_t) override { }
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, size_t) override { }
    void fill_down_cells(ss::row_t, ss::col_t, ss::row_t) override { }
    // Reports 1048576 rows and 16384 columns, the same bounds that Resolver and XlsxSheetCells
    // check.
    ss::range_size_t get_sheet_size() const override { return { 1048576, 16384 }; }
};

// Every receiver except Resolver writes into the same cells. The getters hand out raw pointers to
// these receivers, which stay valid for as long as the factory lives.
XlsxImportFactory::XlsxImportFactory(WorkbookCells &cells)
    : m_cells(cells)
    , m_settings(std::make_unique<Settings>(cells))
    , m_strings(std::make_unique<Strings>(cells))
    , m_styles(std::make_unique<Styles>(cells))
    , m_resolver(std::make_unique<Resolver>())
{
}

// Defined here, where the nested classes are complete, so each unique_ptr can delete its receiver.
XlsxImportFactory::~XlsxImportFactory() = default;

iface::import_global_settings *XlsxImportFactory::get_global_settings()
{
    return m_settings.get();
}

iface::import_shared_strings *XlsxImportFactory::get_shared_strings()
{
    return m_strings.get();
}

// The same resolver serves every reference context.
iface::import_reference_resolver *XlsxImportFactory::get_reference_resolver(ss::formula_ref_context_t)
{
    return m_resolver.get();
}

iface::import_styles *XlsxImportFactory::get_styles()
{
    return m_styles.get();
}

// Throws TooManySheets from the limit onward, and std::runtime_error when an index skips or
// repeats. The name, an empty cell list and a receiver each go to the end of their list, so the
// index is where all three then sit.
iface::import_sheet *XlsxImportFactory::append_sheet(ss::sheet_t sheet_index, std::string_view name)
{
    if (sheet_index >= WorkbookCells::maxSheets)
        throw TooManySheets();
    if (sheet_index != ss::sheet_t(m_sheets.size()))
        throw std::runtime_error("sheets out of order");
    m_cells.sheetNames << fromView(name);
    m_cells.sheets.emplace_back();
    m_sheets.push_back(std::make_unique<Sheet>());
    return m_sheets.back().get();
}

// Returns the first sheet whose name matches exactly, case included; an unknown name gives null.
iface::import_sheet *XlsxImportFactory::get_sheet(std::string_view name)
{
    const qsizetype index = m_cells.sheetNames.indexOf(fromView(name));
    return index < 0 ? nullptr : m_sheets[size_t(index)].get();
}

// Returns null for a negative index or one not yet appended.
iface::import_sheet *XlsxImportFactory::get_sheet(ss::sheet_t sheet_index)
{
    return sheet_index >= 0 && size_t(sheet_index) < m_sheets.size() ? m_sheets[size_t(sheet_index)].get()
                                                                     : nullptr;
}
