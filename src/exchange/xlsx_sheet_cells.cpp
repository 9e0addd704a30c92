/*
 * Opens a workbook's zip archive, follows the relationship parts from the package root to the
 * workbook part, and from there to each sheet's part. A streaming XML reader then reads each
 * sheet's cells into the lists the import factory opened. Parts unpacks entries, and relationships
 * turns Relationship elements into archive paths. readSheet walks rows and cells, taking each
 * cell's stored value or inline text, and cellValue turns that into a Cell, putting texts in
 * cells.texts. One count shared by all sheets stops the reading past WorkbookCells::maxCells.
 */
#include "xlsx_sheet_cells.h"

#include <QDate>
#include <QHash>
#include <QXmlStreamReader>
#include <exception>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

namespace {

// This is the namespace of the "id" attribute on a workbook's sheet elements, which names their
// relationship.
const QString relationshipNs
    = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

class Parts {
public:
    explicit Parts(const QByteArray &zip)
        : m_stream(reinterpret_cast<const uint8_t *>(zip.constData()), size_t(zip.size()))
        , m_archive(&m_stream)
    {
        m_archive.load();
    }

    // A small part, copied.
    QByteArray part(const QString &name)
    {
        // Copying lets the bytes outlive the next unpacked call, which reuses m_bytes.
        const QByteArray view = unpacked(name);
        return QByteArray(view.constData(), view.size());
    }

    // A part without a copy, valid until the next part is unpacked: sheets can be large.
    QByteArray unpacked(const QString &name)
    {
        m_bytes.clear();
        const QByteArray path = name.toUtf8();
        if (!m_archive.read_file_entry(std::string_view(path.constData(), size_t(path.size())), m_bytes))
            return {};
        // liborcus ends what it unpacks with a zero byte of its own.
        const qsizetype size = qsizetype(m_bytes.size()) - (!m_bytes.empty() && m_bytes.back() == 0 ? 1 : 0);
        // fromRawData shares m_bytes instead of copying, so the result stays valid only until
        // m_bytes is next cleared or filled.
        return QByteArray::fromRawData(reinterpret_cast<const char *>(m_bytes.data()), size);
    }

private:
    orcus::zip_archive_stream_blob m_stream;
    orcus::zip_archive m_archive;
    std::vector<unsigned char> m_bytes;
};

struct Relationship {
    QString id;
    QString type;
    QString target; // a path inside the archive
};

// Targets starting with "/" are taken from the archive root without the slash; other targets are
// joined to folder. With folder "xl/", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml"
// and "/xl/styles.xml" becomes "xl/styles.xml". Broken XML ends the loop with the relationships
// found so far.
std::vector<Relationship> relationships(const QByteArray &xml, const QString &folder)
{
    std::vector<Relationship> found;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != u"Relationship")
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        const QString target = attributes.value(QLatin1String("Target")).toString();
        found.push_back({ attributes.value(QLatin1String("Id")).toString(),
            attributes.value(QLatin1String("Type")).toString(),
            target.startsWith(u'/') ? target.mid(1) : folder + target });
    }
    return found;
}

// "C12" as zero-based row 11 and column 2; false for anything else.
bool cellAddress(QStringView text, int &row, int &column)
{
    qsizetype at = 0;
    int c = 0;
    // Only uppercase letters count, so "c12" gives false. The bound stops adding letters once the
    // column passes 16384.
    for (; at < text.size() && text.at(at).isUpper() && c <= 16384; ++at)
        c = c * 26 + (text.at(at).unicode() - u'A' + 1);
    bool ok = false;
    // The whole rest must be a number, so "C12x" or a bare "C" fails.
    const int r = text.mid(at).toInt(&ok);
    if (at == 0 || !ok || c > 16384 || r < 1 || r > 1048576)
        return false;
    row = r - 1;
    column = c - 1;
    return true;
}

// The texts of a cell's "is" element: its plain text or its runs, without phonetic guides.
QString inlineText(QXmlStreamReader &xml)
{
    QString text;
    // The reader stands on the "is" start element, so depth starts at 1. The loop ends on the
    // matching end element and leaves the reader there for the caller.
    int depth = 1;
    bool phonetic = false;
    bool inText = false;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (xml.name() == u"rPh")
                phonetic = true;
            // Any start or end element ends a text run, so only characters directly inside a "t"
            // element are kept.
            inText = xml.name() == u"t";
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (xml.name() == u"rPh")
                phonetic = false;
            inText = false;
            break;
        case QXmlStreamReader::Characters:
            if (inText && !phonetic)
                text += xml.text();
            break;
        default:
            break;
        }
    }
    return text;
}

using Cell = WorkbookCells::Cell;

// The value of a cell from its type and stored value; false for a cell that stores none.
bool cellValue(QStringView type, const QString &value, WorkbookCells &cells, Cell &cell)
{
    // Only a failed conversion gives false; booleans and texts always succeed.
    bool ok = true;
    // Stores the shared string's index, which refers to an entry in cells.strings.
    if (type == u"s") {
        cell.kind = Cell::Kind::Shared;
        cell.value = value.toUInt(&ok);
    } else if (type == u"b") {
        cell.kind = Cell::Kind::Boolean;
        // Only "1", or "true" in any case, is true; any other text, such as "0", is false.
        cell.value = value.trimmed() == u"1" || value.trimmed().compare(u"true", Qt::CaseInsensitive) == 0;
    } else if (type == u"str" || type == u"e" || type == u"inlineStr") {
        // Formula texts, error codes and inline texts are appended to cells.texts, and the cell
        // holds their index, so the third text gives 2.
        cell.kind = Cell::Kind::Text;
        cells.texts.push_back(value);
        cell.value = double(cells.texts.size() - 1);
    } else if (type == u"d") {
        // An ISO date and time, kept as the serial number the cell's format shows.
        const QDateTime moment = QDateTime::fromString(value.left(19), Qt::ISODate);
        // Only the first 19 characters, the date and time without fraction or zone, are read. An
        // invalid value drops the cell.
        ok = moment.isValid();
        cell.kind = Cell::Kind::Number;
        // The value is the whole days from the origin in the code plus the time as a fraction of a
        // day, so noon adds 0.5.
        cell.value
            = QDate(1899, 12, 30).daysTo(moment.date()) + moment.time().msecsSinceStartOfDay() / 86400000.0;
    } else {
        cell.kind = Cell::Kind::Number;
        // Any other type, or no type, is a number. Surrounding spaces are allowed, but any other
        // text drops the cell.
        cell.value = value.trimmed().toDouble(&ok);
    }
    return ok;
}

// Cells before the first row element are passed over. Returns false as soon as the count shared by
// all sheets passes WorkbookCells::maxCells, leaving that cell out. Broken XML ends the sheet with
// the cells read so far.
bool readSheet(const QByteArray &xml, WorkbookCells &cells, std::vector<Cell> &sheet)
{
    QXmlStreamReader reader(xml);
    int row = -1;
    int column = -1;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.name() == u"row") {
            bool ok = false;
            const int r = attributes.value(QLatin1String("r")).toInt(&ok);
            // A row without a usable "r" follows the previous row: after index 3 it becomes 4, and
            // before any row it becomes 0.
            row = ok && r >= 1 && r <= 1048576 ? r - 1 : row + 1;
            // A new row restarts the column count, so a first cell without an address goes to
            // column A.
            column = -1;
            continue;
        }
        if (reader.name() != u"c" || row < 0)
            continue;
        int r = row;
        int c = column + 1;
        // Without a usable address, the cell takes the column after the previous cell. An address
        // naming another row still gives its column, but the row element decides the row.
        if (cellAddress(attributes.value(QLatin1String("r")), r, c) && r != row)
            r = row; // a cell outside its row stays in the row it sits in
        column = c;
        const QString type = attributes.value(QLatin1String("t")).toString();
        // The "s" attribute, the cell format's index, gives 0 when it is absent. The column is
        // capped only to fit quint16; the check below drops any cell past the last column.
        Cell cell { row, quint16(qMin(column, 16383)), Cell::Kind::Number,
            attributes.value(QLatin1String("s")).toUInt(), 0 };
        QString value;
        bool stored = false;
        // Reads the cell's children up to its end element. Only the value or the inline text is
        // taken; formulas and other children are skipped.
        while (reader.readNextStartElement()) {
            if (reader.name() == u"v") {
                value = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                stored = true;
            } else if (reader.name() == u"is") {
                value = inlineText(reader);
                stored = true;
            } else {
                reader.skipCurrentElement();
            }
        }
        // A cell without a value or inline text, such as one that only carries a format, is not
        // kept.
        if (!stored || column > 16383 || !cellValue(type, value, cells, cell))
            continue;
        // The count covers every sheet read so far, not only this one.
        if (++cells.cellCount > WorkbookCells::maxCells)
            return false;
        sheet.push_back(cell);
    }
    return true;
}

} // namespace

// Reading runs in three steps. The package relationships give the workbook part, or
// "xl/workbook.xml" when none has the officeDocument type. The workbook's relationships map ids to
// sheet parts. The workbook's sheet elements then name those ids in order. Any std::exception ends
// the reading but still returns true, keeping the cells read so far.
bool XlsxSheetCells::read(const QByteArray &workbook, WorkbookCells &cells)
{
    try {
        Parts parts(workbook);
        QString book = QStringLiteral("xl/workbook.xml");
        for (const Relationship &relation :
            relationships(parts.part(QStringLiteral("_rels/.rels")), QString())) {
            if (relation.type.endsWith(QLatin1String("/officeDocument")))
                book = relation.target;
        }
        const qsizetype slash = book.lastIndexOf(u'/');
        // With "xl/workbook.xml", folder is "xl/" and the relationships part is
        // "xl/_rels/workbook.xml.rels". A book name without "/" gives an empty folder.
        const QString folder = book.left(slash + 1);
        QHash<QString, QString> targets;
        for (const Relationship &relation :
            relationships(
                parts.part(folder + QStringLiteral("_rels/") + book.mid(slash + 1) + QStringLiteral(".rels")),
                folder))
            targets.insert(relation.id, relation.target);
        QXmlStreamReader reader(parts.part(book));
        size_t index = 0;
        // Only as many sheets as the factory opened are read, each into the list at the same
        // position. An id without a relationship gives an empty path.
        while (!reader.atEnd() && index < cells.sheets.size()) {
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"sheet") {
                const QString id = reader.attributes().value(relationshipNs, QLatin1String("id")).toString();
                if (!readSheet(parts.unpacked(targets.value(id)), cells, cells.sheets[index++]))
                    return false;
            }
        }
    } catch (const std::exception &) {
    }
    return true;
}
