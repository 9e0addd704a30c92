#include "csv_export.h"
#include "fuzz_support.h"
#include "import_source.h"
#include "text_table_reader.h"

// Any bytes read as a text file of contacts: only the three outcomes a text can have, rows
// whose texts hold no line break unless the file quotes one, and the same rows whichever
// separator and header choice were found or given, but for what a known header shapes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    SheetTable table;
    const ReadFailure failure = TextTableReader::read(bytes, table);
    FUZZ_CHECK(
        failure == ReadFailure::None || failure == ReadFailure::Empty || failure == ReadFailure::NotText);
    FUZZ_CHECK((failure == ReadFailure::Empty) == bytes.isEmpty());
    if (failure != ReadFailure::None)
        FUZZ_CHECK(table.columnNames.isEmpty() && table.rows.empty());
    if (!bytes.contains('"')) {
        for (const QStringList &row : table.rows) {
            for (const QString &field : row)
                FUZZ_CHECK(!field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r')));
        }
    }
    if (failure == ReadFailure::None) {
        // Without a header row the names come first among the rows, the rest unchanged.
        TextTableReader reader = TextTableReader::ofBytes(bytes);
        TextReadOptions options;
        options.firstRowIsHeader = false;
        reader.setOptions(options);
        FUZZ_CHECK(reader.start() == ReadFailure::None);
        std::vector<QStringList> rows;
        QStringList row;
        while (reader.next(row))
            rows.push_back(row);
        FUZZ_CHECK(!reader.failed());
        // The preview is the start of the same rows.
        SheetTable preview;
        FUZZ_CHECK(reader.preview(preview) == ReadFailure::None);
        FUZZ_CHECK(preview.rows.size() == std::min(rows.size(), size_t(TextTableReader::previewRows)));
        FUZZ_CHECK(std::equal(preview.rows.begin(), preview.rows.end(), rows.begin()));
        if (!table.columnNames.isEmpty()) {
            FUZZ_CHECK(!rows.empty());
            QStringList header = rows.front();
            rows.erase(rows.begin());
            // A header that shows our own export, or numbers in column pairs, shapes its rows.
            const bool ownExport = reader.separator() == u';' && CsvExport::isOwnHeader(header);
            const std::optional<PhoneColumnChoice> phones = PhoneColumnChoice::of(header);
            if (phones)
                phones->extendHeader(header);
            FUZZ_CHECK(header == table.columnNames);
            for (QStringList &shaped : rows) {
                if (ownExport) {
                    for (QString &field : shaped)
                        field = CsvExport::unguarded(field);
                }
                if (phones)
                    phones->extendRow(shaped);
            }
        }
        FUZZ_CHECK(rows == table.rows);
    }
    (void)ImportSource::kindOf(bytes);
    return 0;
}
