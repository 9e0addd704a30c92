#include "fuzz_support.h"
#include "workbook_check.h"

// Any bytes imported as a zip-based workbook (.xlsx or .ods): mostly the zip reader and the
// choice between the two formats.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CheckWorkbookBytes(FuzzBytes(data, size), QStringLiteral("input.xlsx"));
    return 0;
}
