#include "fuzz_support.h"
#include "import_source.h"
#include "text_table_reader.h"

// Any bytes read as a text file of contacts: only the three outcomes a text can have, and rows
// whose texts hold no line break unless the file quotes one.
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
    (void)ImportSource::kindOf(bytes);
    return 0;
}
