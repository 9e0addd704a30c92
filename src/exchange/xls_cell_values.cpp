/*
 * Walks the records of a workbook stream once, in order, keeping for each sheet its cells as
 * placed texts, formatted as a spreadsheet shows them. Records before a sheet's start fill Formats
 * and the list of sheet starts; a start record at a listed offset switches to that sheet. Number,
 * Rk, MulRk, BoolErr and Formula records become texts, except that a formula with a text result
 * waits for the String record after it. SheetFormulas gathers each sheet's formula cells so that,
 * once the stream ends and all shared formulas are known, lacksFormulaResults can tell whether a
 * number was stored where a formula gives text.
 */
#include "xls_cell_values.h"

#include "cell_text.h"
#include "little_endian_bytes.h"
#include "workbook_cells.h"
#include "xls_formula_tokens.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstring>

namespace {

// Only these types are acted on; a record of any other type is passed over by its length.
enum Record : quint16 {
    Formula = 0x0006,
    DateMode = 0x0022,
    MulRk = 0x00BD,
    Xf = 0x00E0,
    BoundSheet = 0x0085,
    Number = 0x0203,
    BoolErr = 0x0205,
    String = 0x0207,
    Rk = 0x027E,
    Format = 0x041E,
    SharedFormula = 0x04BC,
    Bof = 0x0809,
};

constexpr quint16 biff8 = 0x0600;
// The only token of a formula cell whose formula is shared with its neighbours.
constexpr char sharedFormulaToken = 0x01;

// Used both for "no sheet being read" and "no formula waiting for its text".
constexpr size_t noSheet = size_t(-1);

// Row in the high 16 bits, column in the low: row 3, column 2 gives 0x00030002, one key per cell
// of a sheet.
quint32 cellKey(quint16 row, quint16 column)
{
    return quint32(row) << 16 | column;
}

// Formula cells of a sheet that store a number where their formula can only give a text: a
// producer that left their result out. Shared formulas are known only once the whole sheet is read.
struct SheetFormulas {
    bool textAsNumber = false;
    std::vector<quint32> numberedShared;
    QSet<quint32> textShared;

    // A 5-byte formula made only of the shared token names its shared formula's first cell by row
    // and column; that cell's key is kept to check later. Any other formula is judged at once.
    void storeNumber(QByteArrayView tokens)
    {
        if (tokens.size() == 5 && tokens.at(0) == sharedFormulaToken)
            numberedShared.push_back(cellKey(qFromLittleEndian<quint16>(tokens.data() + 1),
                qFromLittleEndian<quint16>(tokens.data() + 3)));
        else
            textAsNumber = textAsNumber || XlsFormulaTokens::givesText(tokens);
    }

    // Decided only at the end, because a shared formula's record can come after cells that refer
    // to it.
    bool someTextStoredAsNumber() const
    {
        return textAsNumber || std::any_of(numberedShared.cbegin(), numberedShared.cend(),
            [this](quint32 key) { return textShared.contains(key); });
    }
};

class Records : public LittleEndianBytes {
public:
    using LittleEndianBytes::LittleEndianBytes;

    // Checks no bounds: callers check the record length first, so Number needs 14 bytes for bytes
    // 6 to 13.
    double f64(qsizetype offset) const
    {
        const quint64 bits = qFromLittleEndian<quint64>(m_bytes.constData() + offset);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // Count bytes from offset, as far as the record's end holds them.
    QByteArrayView view(qsizetype offset, qsizetype count, qsizetype end) const
    {
        return offset >= end ? QByteArrayView()
                             : QByteArrayView(m_bytes).sliced(offset, qMin(count, end - offset));
    }

    // A number packed in 30 bits, an integer or the top of a double, perhaps divided by 100.
    double rk(qsizetype offset) const
    {
        const quint32 bits = u32(offset);
        double value;
        // With bit 1 set, the top 30 bits are a signed integer shifted down; otherwise they are
        // the top of a double whose low 34 bits are zero. Bit 0 then divides by 100: 0x193 gives
        // 403 >> 2 = 100, then 1.0.
        if (bits & 2) {
            value = double(qint32(bits) >> 2);
        } else {
            const quint64 wide = quint64(bits & 0xFFFFFFFC) << 32;
            std::memcpy(&value, &wide, sizeof value);
        }
        return bits & 1 ? value / 100 : value;
    }

    // A string of count characters starting with its flags byte, within the record's end.
    QString text(qsizetype at, quint32 count, qsizetype end) const
    {
        if (!fits(at, 1) || at >= end)
            return {};
        const quint8 flags = quint8(m_bytes.at(at++));
        if (flags & 0x08)
            at += 2; // the count of formatting runs, which follow the characters
        if (flags & 0x04)
            at += 4; // the size of phonetic data, which follows too
        // Two bytes per character, clipped to the whole characters before end: a count of 5 with 6
        // bytes left gives 3 characters.
        if (flags & 0x01) {
            const qsizetype length = qMin<qsizetype>(count, (end - at) / 2);
            if (length <= 0 || !fits(at, length * 2))
                return {};
            QString text(length, Qt::Uninitialized);
            for (qsizetype i = 0; i < length; ++i)
                text[i] = QChar(u16(at + i * 2));
            return text;
        }
        // One byte per character, read as Latin-1 and clipped to end the same way.
        const qsizetype length = qMin<qsizetype>(count, end - at);
        return length <= 0 || !fits(at, length) ? QString()
                                                : QString::fromLatin1(m_bytes.constData() + at, length);
    }
};

// Any code not listed here reads as #N/A.
QString errorText(quint8 code)
{
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    default:
        return QStringLiteral("#N/A");
    }
}

// The workbook's number formats and cell formats, read before its sheets.
struct Formats {
    QHash<quint16, QString> codes;
    std::vector<quint16> cellFormats;
    bool dates1904 = false;

    // The same lookup as WorkbookCells::text: an xf past the list uses format 0, an empty code
    // falls back to the built-in one, and dates move under the 1904 system.
    QString show(double value, quint16 xf) const
    {
        const quint16 format = xf < cellFormats.size() ? cellFormats[xf] : 0;
        const QString code = codes.value(format);
        const bool date = CellText::isDateFormat(code.isEmpty() ? CellText::builtInCode(format) : code);
        return CellText::ofNumber(dates1904 && date ? value + 1462 : value, code, format);
    }
};

} // namespace

XlsCellValues XlsCellValues::read(const QByteArray &stream)
{
    XlsCellValues values;
    const Records records(stream);
    Formats formats;
    // Stream offsets of the sheets' start records, in sheet-list order; a sheet's position here is
    // its index in m_sheets.
    std::vector<quint32> sheetStarts;
    std::vector<SheetFormulas> formulas;
    // Where the next string record puts the text result of a formula, if anywhere.
    size_t pendingSheet = noSheet;
    PlacedText pending { -1, -1, {} };
    size_t index = noSheet;
    // Each record is a 2-byte type and a 2-byte length, then its body; reading stops at the first
    // body running past the stream, keeping the cells read so far.
    for (qsizetype at = 0; records.fits(at, 4);) {
        const quint16 type = records.u16(at);
        const quint16 length = records.u16(at + 2);
        const qsizetype body = at + 4;
        const qsizetype end = body + length;
        if (!records.fits(body, length))
            break;
        at = end;
        if (type == Bof) {
            // A start record of another version ends the whole read.
            if (length < 4 || records.u16(body) != biff8)
                break;
            // A start record at no listed offset leaves index at noSheet, so the records after it
            // go to the workbook-level branch.
            index = noSheet;
            for (size_t i = 0; i < sheetStarts.size(); ++i) {
                // body - 4 is the record's own offset, the value the sheet list stores. Resizing
                // to i + 1 puts each sheet at its listed index even when met out of order.
                if (sheetStarts[i] == quint32(body - 4)) {
                    values.m_sheets.resize(std::max(values.m_sheets.size(), i + 1));
                    formulas.resize(values.m_sheets.size());
                    index = i;
                }
            }
            continue;
        }
        // Checked before the index, and taken only when a formula is waiting; the waiting cell is
        // then placed with this text. Three bytes hold the count and the flags byte.
        if (type == String && pendingSheet != noSheet && length >= 3) {
            pending.text = records.text(body + 2, records.u16(body), end);
            values.m_sheets[pendingSheet].push_back(std::move(pending));
            pendingSheet = noSheet;
            continue;
        }
        // Workbook-level records: they must come before the sheets, since cells are formatted as
        // they are read.
        if (index == noSheet) {
            if (type == Format && length >= 5)
                formats.codes.insert(records.u16(body), records.text(body + 4, records.u16(body + 2), end));
            else if (type == Xf && length >= 4)
                formats.cellFormats.push_back(records.u16(body + 2));
            else if (type == DateMode && length >= 2)
                formats.dates1904 = records.u16(body) == 1;
            else if (type == BoundSheet && length >= 6 && quint8(stream.at(body + 5)) == 0)
                sheetStarts.push_back(records.u32(body));
            continue;
        }
        // The key comes from its first row and first column, the same key storeNumber takes from
        // the tokens of the cells that share it.
        if (type == SharedFormula && length >= 10) {
            // It follows the first cell of its range, which its cells name as theirs.
            if (XlsFormulaTokens::givesText(records.view(body + 10, records.u16(body + 8), end)))
                formulas[index].textShared.insert(cellKey(records.u16(body), quint8(stream.at(body + 4))));
            continue;
        }
        // Every cell record begins with row, column and cell format, so a shorter one holds no
        // cell.
        if (length < 6)
            continue;
        std::vector<PlacedText> &sheet = values.m_sheets[index];
        const int row = records.u16(body);
        const int column = records.u16(body + 2);
        const quint16 xf = records.u16(body + 4);
        // What this record adds is counted for maxCells.
        const qsizetype before = qsizetype(sheet.size());
        if (type == Number && length >= 14) {
            sheet.push_back({ row, column, formats.show(records.f64(body + 6), xf) });
        } else if (type == Rk && length >= 10) {
            sheet.push_back({ row, column, formats.show(records.rk(body + 6), xf) });
        } else if (type == MulRk) {
            // Pairs of cell format and number for the columns from the first on.
            for (qsizetype pair = body + 4, c = column; pair + 6 <= end - 2; pair += 6, ++c)
                sheet.push_back({ row, int(c), formats.show(records.rk(pair + 2), records.u16(pair)) });
        } else if (type == BoolErr && length >= 8) {
            const quint8 value = quint8(stream.at(body + 6));
            // A nonzero byte 7 makes byte 6 an error code; otherwise byte 6 is the boolean.
            sheet.push_back({ row, column,
                stream.at(body + 7) ? errorText(value)
                    : value         ? QStringLiteral("TRUE")
                                    : QStringLiteral("FALSE") });
        } else if (type == Formula && length >= 22) {
            // The 8 result bytes hold a double unless bytes 12 and 13 are 0xFFFF. Then byte 6
            // gives the kind: 0 a text in the next String record, 1 a boolean, 2 an error; any
            // other kind adds no cell.
            if (records.u16(body + 12) != 0xFFFF) {
                sheet.push_back({ row, column, formats.show(records.f64(body + 6), xf) });
                // A numeric result still passes its formula to SheetFormulas, so a text formula
                // that stored a number is noticed.
                formulas[index].storeNumber(records.view(body + 22, records.u16(body + 20), end));
            } else {
                const quint8 kind = quint8(stream.at(body + 6));
                const quint8 value = quint8(stream.at(body + 8));
                if (kind == 0) {
                    // Not placed now: the cell is kept aside until the String record brings its
                    // text.
                    pending = { row, column, {} };
                    pendingSheet = index;
                } else if (kind == 1) {
                    sheet.push_back(
                        { row, column, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE") });
                } else if (kind == 2) {
                    sheet.push_back({ row, column, errorText(value) });
                }
            }
        }
        // The total covers all sheets; once it passes maxCells, reading stops with the cells so
        // far.
        values.m_count += qsizetype(sheet.size()) - before;
        if (values.m_count > WorkbookCells::maxCells)
            break;
    }
    // One flag per sheet met; formulas was resized along with m_sheets, so the sizes match.
    values.m_withoutResult.resize(values.m_sheets.size());
    for (size_t i = 0; i < formulas.size(); ++i)
        values.m_withoutResult[i] = formulas[i].someTextStoredAsNumber();
    return values;
}

const std::vector<PlacedText> &XlsCellValues::cellsOf(int sheet) const
{
    // An index out of range gets a shared empty list whose reference stays valid.
    static const std::vector<PlacedText> none;
    return sheet >= 0 && size_t(sheet) < m_sheets.size() ? m_sheets[size_t(sheet)] : none;
}

bool XlsCellValues::lacksFormulaResults(int sheet) const
{
    // A sheet out of range counts as having its results.
    return sheet >= 0 && size_t(sheet) < m_withoutResult.size() && m_withoutResult[size_t(sheet)];
}
