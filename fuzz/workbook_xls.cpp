#include "fuzz_support.h"
#include "workbook_check.h"

// Any bytes imported as an Excel 97-2003 workbook.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CheckWorkbookBytes(FuzzBytes(data, size), QStringLiteral("input.xls"));
    return 0;
}
