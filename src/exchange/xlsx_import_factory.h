/*
 * Declares the factory that liborcus calls while reading a workbook. It stores what it receives in
 * a WorkbookCells it does not own, which must outlive it.
 */
#pragma once

#include "workbook_cells.h"

#include <memory>
#include <orcus/spreadsheet/import_interface.hpp>

// Receives from liborcus's workbook reader the sheet names, shared strings, number formats and
// date system a file stores, into WorkbookCells. Throws TooManySheets past the sheet limit.
class XlsxImportFactory : public orcus::spreadsheet::iface::import_factory {
public:
    // Carries no data; catching it separately from std::exception tells a sheet limit apart from
    // other failures.
    struct TooManySheets { };
    explicit XlsxImportFactory(WorkbookCells &cells);
    ~XlsxImportFactory() override;

    orcus::spreadsheet::iface::import_global_settings *get_global_settings() override;
    orcus::spreadsheet::iface::import_shared_strings *get_shared_strings() override;
    orcus::spreadsheet::iface::import_styles *get_styles() override;
    orcus::spreadsheet::iface::import_reference_resolver *get_reference_resolver(
        orcus::spreadsheet::formula_ref_context_t context) override;
    orcus::spreadsheet::iface::import_sheet *append_sheet(
        orcus::spreadsheet::sheet_t sheet_index, std::string_view name) override;
    orcus::spreadsheet::iface::import_sheet *get_sheet(std::string_view name) override;
    orcus::spreadsheet::iface::import_sheet *get_sheet(orcus::spreadsheet::sheet_t sheet_index) override;
    void finalize() override { }

    // These classes are declared here and defined in the source file, where the destructor can
    // delete them.
    class Sheet;
    class Strings;
    class Styles;
    class Settings;
    class Resolver;

private:
    WorkbookCells &m_cells;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<Strings> m_strings;
    std::unique_ptr<Styles> m_styles;
    std::unique_ptr<Resolver> m_resolver;
    // Holds one receiver per appended sheet, at the same index as the sheet in sheetNames and
    // sheets.
    std::vector<std::unique_ptr<Sheet>> m_sheets;
};
