/*
 * Builds a small stored .ods archive around the fuzz input and passes it to CheckWorkbookBytes.
 * WorkbookParts splits the input: the first part replaces content.xml and the second replaces
 * styles.xml. A part the input does not give falls back to the default below, which holds one
 * sheet with a header row and one row carrying a date cell. The mimetype and the manifest never
 * change.
 */
#include "fuzz_support.h"
#include "stored_zip.h"
#include "workbook_check.h"
#include "workbook_parts.h"

namespace {

// The manifest names content.xml and styles.xml with their media types, and the input never
// replaces it.
const char manifest[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2"><manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/><manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/><manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/></manifest:manifest>)";

// The parts an input may replace, in the order it gives them.
const char defaultContent[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"><office:body><office:spreadsheet><table:table table:name="People"><table:table-row><table:table-cell office:value-type="string"><text:p>Name</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>Birthday</text:p></table:table-cell></table:table-row><table:table-row><table:table-cell office:value-type="string"><text:p>Ana</text:p></table:table-cell><table:table-cell office:value-type="date" office:date-value="1980-03-14"><text:p>14/03/80</text:p></table:table-cell></table:table-row></table:table></office:spreadsheet></office:body></office:document-content>)";

const char defaultStyles[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-styles xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" office:version="1.2"><office:styles><style:default-style style:family="table-cell"/></office:styles></office:document-styles>)";

} // namespace

// The input becomes the content, then the styles, of an otherwise fixed .ods, so the XML
// readers (liborcus's and the date cell scan) see well-formed archives.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An input with no separator is one part, so only content.xml changes; a third part or any
    // later one is ignored.
    const QList<QByteArray> parts = WorkbookParts(FuzzBytes(data, size));
    StoredZip zip;
    zip.add("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
    zip.add("META-INF/manifest.xml", manifest);
    zip.add("content.xml", parts.value(0, defaultContent));
    zip.add("styles.xml", parts.value(1, defaultStyles));
    CheckWorkbookBytes(zip.bytes(), QStringLiteral("input.ods"));
    return 0;
}
