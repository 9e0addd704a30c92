/*
 * Collects the texts of date and time cells from an OpenDocument workbook's content.xml by
 * streaming through its XML. The reader follows sheet, row and column positions as tables, rows
 * and cells open, expands row and column repeats into single positions within caps, and stores
 * each text under a number packing row and column. text and cellsOf then look the texts up by
 * sheet.
 */
#include "ods_date_cells.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <exception>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>
#include <vector>

namespace {

const QString tableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
// Each cell's row repeat and column repeat count at most this many times.
constexpr int maxRepeat = 1024;
// Repeats let a few bytes name millions of date cells; past this many the rest read as numbers.
constexpr qsizetype maxTexts = 1'000'000;
// The last zero-based row and column a sheet can hold; they fit the 20 and 14 bits of the key.
constexpr qint64 lastRow = 1048575;
constexpr qint64 lastColumn = 16383;
const QString officeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");

// "1980-03-14T10:30:00.5" becomes "1980-03-14 10:30:00".
QString dateText(const QString &value)
{
    // left(19) keeps time to whole seconds; a date alone such as "1980-03-14" is shorter, has no T
    // and stays unchanged.
    QString text = value.left(19);
    text.replace(QLatin1Char('T'), QLatin1Char(' '));
    return text;
}

// "PT18H05M00S" becomes "18:05:00".
QString timeText(const QString &value)
{
    // Only hours, minutes and whole seconds are read: "PT1H2M3.5S" gives "01:02:03"; a duration
    // that does not match, such as one with days, is returned as it is.
    static const QRegularExpression duration(QStringLiteral("^PT(\\d+)H(\\d+)M(\\d+)"));
    const QRegularExpressionMatch match = duration.match(value);
    if (!match.hasMatch())
        return value;
    return QStringLiteral("%1:%2:%3")
        .arg(match.captured(1).toInt(), 2, 10, QLatin1Char('0'))
        .arg(match.captured(2).toInt(), 2, 10, QLatin1Char('0'))
        .arg(match.captured(3).toInt(), 2, 10, QLatin1Char('0'));
}

int repeated(const QXmlStreamAttributes &attributes, const char *name)
{
    // toInt gives 0 for a missing or unreadable attribute, so absent, zero and negative repeats
    // all count once.
    const int count = attributes.value(tableNs, QLatin1String(name)).toInt();
    return count > 0 ? count : 1;
}

} // namespace

// Rows take 20 bits and columns 14, so the parts can be read back from the key.
quint64 OdsDateCells::key(int row, int column)
{
    // Row 2, column 3 gives 2 << 14 = 32768, plus 3, so 32771.
    return (quint64(quint32(row)) << 14) | quint64(quint32(column));
}

QString OdsDateCells::text(int sheet, int row, int column) const
{
    const auto texts = m_sheets.constFind(sheet);
    return texts == m_sheets.cend() ? QString() : texts->value(key(row, column));
}

QList<OdsDateCells::Cell> OdsDateCells::cellsOf(int sheet) const
{
    QList<Cell> cells;
    const auto texts = m_sheets.constFind(sheet);
    if (texts == m_sheets.cend())
        return cells;
    cells.reserve(texts->size());
    for (auto it = texts->cbegin(); it != texts->cend(); ++it)
        cells.append({ int(it.key() >> 14), int(it.key() & 0x3FFF), it.value() });
    return cells;
}

OdsDateCells OdsDateCells::read(const QByteArray &workbook)
{
    OdsDateCells cells;
    std::vector<unsigned char> content;
    try {
        orcus::zip_archive_stream_blob stream(
            reinterpret_cast<const uint8_t *>(workbook.constData()), size_t(workbook.size()));
        orcus::zip_archive archive(&stream);
        archive.load();
        // A missing content.xml or an archive liborcus cannot load leaves the set empty.
        if (!archive.read_file_entry("content.xml", content))
            return cells;
    } catch (const std::exception &) {
        return cells;
    }
    QXmlStreamReader xml(
        QByteArray::fromRawData(reinterpret_cast<const char *>(content.data()), qsizetype(content.size())));
    int sheet = -1;
    // Wide enough for any sum of repeats; cells past a sheet's last row or column are skipped.
    qint64 row = -1;
    qint64 column = 0;
    qint64 rowRepeat = 1;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.namespaceUri() == tableNs
            && xml.name() == u"table-row") {
            // Moves past the rows the repeat stands for: a row opened at 5 with
            // number-rows-repeated 3 ends at 7, so the next row opens at 8.
            row += rowRepeat - 1;
            continue;
        }
        if (token != QXmlStreamReader::StartElement || xml.namespaceUri() != tableNs)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == u"table") {
            ++sheet;
            // A new table restarts the rows; the column is reset when its first row opens.
            row = -1;
        } else if (xml.name() == u"table-row") {
            ++row;
            column = 0;
            rowRepeat = repeated(attributes, "number-rows-repeated");
        } else if (xml.name() == u"table-cell" || xml.name() == u"covered-table-cell") {
            const QStringView type = attributes.value(officeNs, QLatin1String("value-type"));
            QString text;
            if (type == u"date")
                text = dateText(attributes.value(officeNs, QLatin1String("date-value")).toString());
            else if (type == u"time")
                text = timeText(attributes.value(officeNs, QLatin1String("time-value")).toString());
            const int count = repeated(attributes, "number-columns-repeated");
            // Cells before any table or row are not kept but still advance the column.
            if (!text.isEmpty() && sheet >= 0 && row >= 0) {
                // Repeats fill whole sheets in some files; real data never repeats that far.
                const qint64 rows = qMin(qMin(rowRepeat, qint64(maxRepeat)), lastRow - row + 1);
                const qint64 columns = qMin(qMin(qint64(count), qint64(maxRepeat)), lastColumn - column + 1);
                QHash<quint64, QString> &texts = cells.m_sheets[sheet];
                for (qint64 r = 0; r < rows && cells.m_count < maxTexts; ++r) {
                    for (qint64 c = 0; c < columns && cells.m_count < maxTexts; ++c) {
                        // m_count rises only by new keys, so a cell written twice counts once, and
                        // maxTexts holds over all sheets together.
                        const qsizetype before = texts.size();
                        texts.insert(key(int(row + r), int(column + c)), text);
                        cells.m_count += texts.size() - before;
                    }
                }
            }
            // The column moves by the full repeat even where the text was empty or capped, so
            // later cells keep their places.
            column += count;
        }
    }
    return cells;
}
