/*
 * Wraps the fuzz input in a fixed two-sheet .xlsx archive and hands it to CheckWorkbookBytes.
 * WorkbookParts splits the input: part 0 replaces the first worksheet, part 1 the shared strings,
 * part 2 the styles and part 3 the workbook part. Each part falls back to its default when the
 * input has fewer parts. The content types and both relationship files never change, so the
 * package links stay fixed whatever the parts hold.
 */
#include "fuzz_support.h"
#include "stored_zip.h"
#include "workbook_check.h"
#include "workbook_parts.h"

namespace {

// Gives a content type to the workbook, the styles, both worksheets and the shared strings, which
// are all the xl parts added below.
const char contentTypes[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>)";

const char packageRelations[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";

// Ties rId2 and rId3 to the two worksheets. The default workbook names its sheets through these
// ids, so an input workbook that uses other ids points at nothing.
const char workbookRelations[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/><Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)";

// The parts an input may replace, in the order it gives them.
const char defaultSheet[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row><row r="2"><c r="A2" t="inlineStr"><is><t>Ana</t></is></c><c r="B2"><v>912345678</v></c></row></sheetData></worksheet>)";

// The default sheet's cells typed s hold indexes 0 and 1 into this table, which gives its header
// row; the second sheet's first cell also uses index 0.
const char defaultStrings[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2"><si><t>Name</t></si><si><t>Mobile Phone</t></si></sst>)";

// Entry 1 of cellXfs applies number format 164, and the second sheet's second cell names it
// through s="1". A replacement styles part can leave that index without an entry.
const char defaultStyles[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy-mm-dd"/></numFmts><fonts count="1"><font><sz val="10"/></font></fonts><fills count="1"><fill><patternFill patternType="none"/></fill></fills><borders count="1"><border/></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs></styleSheet>)";

const char defaultWorkbook[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="People" sheetId="1" r:id="rId2"/><sheet name="Work" sheetId="2" r:id="rId3"/></sheets></workbook>)";

// This sheet is never replaced, so beside the fuzzed sheet the workbook keeps one built from fixed
// XML, unless an input workbook part no longer points at it.
const char secondSheet[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row><row r="2"><c r="A2" s="1"><v>29294</v></c></row></sheetData></worksheet>)";

} // namespace

// The input becomes the first sheet, then the shared strings, the styles and the workbook part
// of an otherwise fixed .xlsx, so the XML readers see well-formed archives.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An input with fewer than four parts leaves the rest at their defaults; for example, an input
    // with one separator replaces only the first sheet and the shared strings.
    const QList<QByteArray> parts = WorkbookParts(FuzzBytes(data, size));
    StoredZip zip;
    zip.add("[Content_Types].xml", contentTypes);
    zip.add("_rels/.rels", packageRelations);
    zip.add("xl/_rels/workbook.xml.rels", workbookRelations);
    zip.add("xl/workbook.xml", parts.value(3, defaultWorkbook));
    zip.add("xl/worksheets/sheet1.xml", parts.value(0, defaultSheet));
    zip.add("xl/worksheets/sheet2.xml", secondSheet);
    zip.add("xl/sharedStrings.xml", parts.value(1, defaultStrings));
    zip.add("xl/styles.xml", parts.value(2, defaultStyles));
    CheckWorkbookBytes(zip.bytes(), QStringLiteral("input.xlsx"));
    return 0;
}
