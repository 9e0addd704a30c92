/*
 * Reads an OpenDocument workbook into one cell list per sheet, which readSheet hands to
 * fillSheetTable. open unpacks content.xml with liborcus's zip reader and streams it through
 * QXmlStreamReader: readContent follows tables, rows and row repeats, and readCell gathers each
 * cell's paragraphs, or its typed value when it has none, storing the text at every row and column
 * its repeats cover. Sheet and cell counts are checked against the WorkbookCells limits while
 * reading, so an oversized file stops with WorkbookTooLarge.
 */
#include "ods_workbook.h"

#include "cell_text.h"
#include "workbook_cells.h"

#include <QXmlStreamReader>
#include <exception>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

namespace {

const QString tableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString officeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString textNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
// The size of a sheet; cells are kept only at rows and columns below these.
constexpr qint64 rowCount = 1048576;
constexpr qint64 columnCount = 16384;

qint64 repeated(const QXmlStreamAttributes &attributes, const char *name)
{
    // toLongLong gives 0 for a missing or unreadable attribute, so such counts, like zero and
    // negative ones, read as one.
    const qint64 count = attributes.value(tableNs, QLatin1String(name)).toLongLong();
    return count > 0 ? count : 1;
}

// The text of a paragraph: spans, links and fields give their text, "text:s" its spaces.
QString paragraph(QXmlStreamReader &xml)
{
    QString text;
    // Depth counts from the opening paragraph element, so the loop stops on its matching end
    // element, where readCell's loop goes on.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
            text += xml.text();
            break;
        case QXmlStreamReader::StartElement:
            ++depth;
            if (xml.namespaceUri() == textNs && xml.name() == u"s")
                text += QString(qMax(1, xml.attributes().value(textNs, QLatin1String("c")).toInt()), u' ');
            else if (xml.namespaceUri() == textNs && xml.name() == u"tab")
                text += u'\t';
            else if (xml.namespaceUri() == textNs && xml.name() == u"line-break")
                text += u'\n';
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return text;
}

// A cell's value when the file stores no text for it.
QString valueText(const QXmlStreamAttributes &attributes)
{
    const QStringView type = attributes.value(officeNs, QLatin1String("value-type"));
    const auto value
        = [&](const char *name) { return attributes.value(officeNs, QLatin1String(name)).toString(); };
    if (type == u"float" || type == u"currency")
        return CellText::ofNumber(value("value").toDouble(), QStringLiteral("General"));
    if (type == u"percentage")
        return CellText::ofNumber(value("value").toDouble() * 100, QStringLiteral("General")) + u'%';
    if (type == u"boolean")
        return value("boolean-value") == u"true" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    // Keeps the date and time to whole seconds with the T turned into a space.
    if (type == u"date")
        return value("date-value").left(19).replace(u'T', u' ');
    // The time is kept as the file writes it.
    if (type == u"time")
        return value("time-value");
    if (type == u"string")
        return value("string-value");
    // Any other type, or none, gives an empty text, so readCell keeps nothing for the cell.
    return {};
}

} // namespace

std::unique_ptr<OdsWorkbook> OdsWorkbook::open(const QByteArray &bytes, ReadFailure &failure)
{
    std::vector<unsigned char> content;
    try {
        orcus::zip_archive_stream_blob stream(
            reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
        orcus::zip_archive archive(&stream);
        archive.load();
        if (!archive.read_file_entry("content.xml", content)) {
            failure = ReadFailure::Damaged;
            return nullptr;
        }
    } catch (const std::exception &) {
        failure = ReadFailure::Damaged;
        return nullptr;
    }
    // liborcus ends what it unpacks with a zero byte of its own.
    qsizetype size = qsizetype(content.size());
    if (size > 0 && content.back() == 0)
        --size;
    // fromRawData does not copy: content must outlive xml, and both live until open returns.
    QXmlStreamReader xml(QByteArray::fromRawData(reinterpret_cast<const char *>(content.data()), size));
    std::unique_ptr<OdsWorkbook> book(new OdsWorkbook);
    failure = book->readContent(xml);
    // Content that reads without error but holds no table is refused with NoSheets.
    if (failure == ReadFailure::None && book->m_sheets.isEmpty())
        failure = ReadFailure::NoSheets;
    if (failure != ReadFailure::None)
        return nullptr;
    return book;
}

ReadFailure OdsWorkbook::readContent(QXmlStreamReader &xml)
{
    // row starts at -1 so the first row opened is 0, and cells before any row fail readCell's row
    // >= 0 test.
    qint64 row = -1;
    qint64 column = 0;
    qint64 rowRepeat = 1;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.namespaceUri() == tableNs
            && xml.name() == u"table-row") {
            // Moves past the rows the repeat stood for, so the next row opens after them.
            row += rowRepeat - 1;
            continue;
        }
        if (token != QXmlStreamReader::StartElement || xml.namespaceUri() != tableNs)
            continue;
        if (xml.name() == u"table") {
            // Tested before a sheet is added, so m_sheets never grows past maxSheets.
            if (m_sheets.size() >= WorkbookCells::maxSheets)
                return ReadFailure::WorkbookTooLarge;
            m_sheets << xml.attributes().value(tableNs, QLatin1String("name")).toString();
            // One cell list per sheet name, in the same order, so readSheet's index serves both.
            m_cells.emplace_back();
            row = -1;
        } else if (xml.name() == u"table-row" && !m_sheets.isEmpty()) {
            ++row;
            column = 0;
            rowRepeat = repeated(xml.attributes(), "number-rows-repeated");
        } else if ((xml.name() == u"table-cell" || xml.name() == u"covered-table-cell") && row >= 0) {
            if (const ReadFailure failure = readCell(xml, row, column, rowRepeat);
                failure != ReadFailure::None)
                return failure;
        }
    }
    return xml.hasError() ? ReadFailure::Damaged : ReadFailure::None;
}

// Reads the cell the reader stands on to its end; a repeated cell with content is kept at each
// place it fills, as long as the workbook stays within what may be kept.
ReadFailure OdsWorkbook::readCell(QXmlStreamReader &xml, qint64 row, qint64 &column, qint64 rowRepeat)
{
    // The attributes are copied before the children are read, as reading moves the reader off the
    // cell's start element.
    const QXmlStreamAttributes attributes = xml.attributes();
    const qint64 count = repeated(attributes, "number-columns-repeated");
    QStringList paragraphs;
    // Any child other than a text paragraph is skipped whole.
    while (xml.readNextStartElement()) {
        if (xml.namespaceUri() == textNs && xml.name() == u"p")
            paragraphs << paragraph(xml);
        else
            xml.skipCurrentElement();
    }
    // Paragraph text wins over the typed value; several paragraphs are joined with line breaks.
    QString text = paragraphs.isEmpty() ? valueText(attributes) : paragraphs.join(u'\n');
    // Some producers show negative numbers with the typographic minus; a number keeps its own.
    if (!attributes.value(officeNs, QLatin1String("value")).isEmpty())
        text.replace(QChar(0x2212), u'-');
    if (!text.isEmpty()) {
        // A cell repeated 3 rows at row 1048575 keeps min(3, 1048576 - 1048575) = 1 row; at any
        // row past the sheet it keeps 0.
        const qint64 rows = qMax<qint64>(0, qMin(rowRepeat, rowCount - row));
        const qint64 columns = qMax<qint64>(0, qMin(count, columnCount - column));
        // Checked before storing, so m_cellCount never passes maxCells; 1000 repeated rows of 1000
        // repeated columns count as a million cells.
        if (m_cellCount + rows * columns > WorkbookCells::maxCells)
            return ReadFailure::WorkbookTooLarge;
        m_cellCount += rows * columns;
        for (qint64 r = 0; r < rows; ++r)
            for (qint64 c = 0; c < columns; ++c)
                m_cells.back().push_back({ int(row + r), int(column + c), text });
    }
    // The column moves by the full count even for empty or cut cells, so later cells keep their
    // places.
    column += count;
    return ReadFailure::None;
}

ReadFailure OdsWorkbook::readSheet(int index, SheetTable &table)
{
    // The table is cleared first, so a bad index leaves it empty.
    table = {};
    if (index < 0 || index >= m_sheets.size())
        return ReadFailure::Damaged;
    return fillSheetTable(m_cells[size_t(index)], table);
}
