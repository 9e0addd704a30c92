/*
 * Implements CheckWorkbookBytes. The file is opened by content through ImportSource. A text-like
 * source only has its failure and blank table checked. A workbook has each sheet read twice and
 * compared, and then the two indexes just outside the sheet list are tried. The helpers list which
 * ReadFailure values opening and sheet reading may each give, and any other value stops the run
 * through FUZZ_CHECK.
 */
#include "workbook_check.h"

#include "field_suggester.h"
#include "fuzz_support.h"
#include "import_source.h"

namespace {

// Opening may give only the listed reasons; the default branch rejects the sheet-only ones such as
// EmptySheet and FormulaResultsMissing.
bool isOpenFailure(ReadFailure failure)
{
    switch (failure) {
    case ReadFailure::None:
    case ReadFailure::Empty:
    case ReadFailure::NotText:
    case ReadFailure::Damaged:
    case ReadFailure::PasswordProtected:
    case ReadFailure::NoSheets:
    case ReadFailure::TooLarge:
    case ReadFailure::WorkbookTooLarge:
        return true;
    default:
        return false;
    }
}

bool isSheetFailure(ReadFailure failure)
{
    return failure == ReadFailure::None || failure == ReadFailure::EmptySheet
        || failure == ReadFailure::FormulaResultsMissing
        || failure == ReadFailure::TooLarge || failure == ReadFailure::Damaged;
}

bool isBlank(const SheetTable &table)
{
    return table.columnNames.isEmpty() && table.rows.empty();
}

// Reads one sheet twice into fresh tables, and the second read must give the same failure and
// cells. On success the header is not empty and header plus rows fit in maxCells: 3 columns with 9
// rows count as (9 + 1) * 3 = 30 cells.
void checkSheet(WorkbookReader &workbook, int index)
{
    SheetTable first;
    const ReadFailure failure = workbook.readSheet(index, first);
    FUZZ_CHECK(isSheetFailure(failure));
    if (failure != ReadFailure::None) {
        FUZZ_CHECK(isBlank(first));
    } else {
        FUZZ_CHECK(!first.columnNames.isEmpty());
        const qsizetype columns = first.columnNames.size();
        FUZZ_CHECK(qint64(first.rows.size() + 1) * columns <= SheetTable::maxCells);
        // Rows end at their last filled cell, so empty areas cost nothing.
        for (const QStringList &row : first.rows)
            FUZZ_CHECK(row.size() <= columns && (row.isEmpty() || !row.last().isEmpty()));
    }
    SheetTable again;
    FUZZ_CHECK(workbook.readSheet(index, again) == failure);
    FUZZ_CHECK(again.columnNames == first.columnNames && again.rows == first.rows);

    // The window suggests a field for every column name it is given.
    FieldSuggester suggester;
    for (const QString &name : first.columnNames)
        (void)suggester.suggest(name);
}

} // namespace

void CheckWorkbookBytes(const QByteArray &bytes, const QString &fileName)
{
    static const FuzzFolder folder;
    ImportSource source = ImportSource::open(folder.write(fileName, bytes));
    FUZZ_CHECK(isOpenFailure(source.failure));
    if (!source.isWorkbook()) {
        if (source.failure != ReadFailure::None)
            FUZZ_CHECK(isBlank(source.text));
        return;
    }
    FUZZ_CHECK(source.failure == ReadFailure::None);
    const QStringList sheets = source.workbook->sheetNames();
    FUZZ_CHECK(!sheets.isEmpty());
    for (int index = 0; index < sheets.size(); ++index)
        checkSheet(*source.workbook, index);

    // Index -1 and the sheet count lie just outside the list. The table starts with a leftover
    // column name so that a read which fails without clearing its output is caught.
    for (const int outside : { -1, int(sheets.size()) }) {
        SheetTable table;
        table.columnNames << QStringLiteral("left over");
        FUZZ_CHECK(source.workbook->readSheet(outside, table) == ReadFailure::Damaged);
        FUZZ_CHECK(isBlank(table));
    }
}
