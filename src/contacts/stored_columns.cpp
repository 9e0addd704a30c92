/*
 * Keeps a table's values in memory column by column. Integer columns are plain qint64 vectors. A
 * text column stores each value as a TextCell (offset and length) into a chain of 65536-unit
 * blocks, and a TextInterner lets equal texts point at one place. Appending writes at column.next
 * and moves to the next block when a text would not fit; the first block grows by doubling until
 * it reaches full size. Replacing a text leaves its old units as garbage, and compact copies the
 * live texts into fresh blocks. Each append counts a row only when it fills field 0, so callers
 * append every field in order.
 */
#include "stored_columns.h"

#include "text_helpers.h"

#include <QStringDecoder>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace {
constexpr quint64 blockUnits = quint64(1) << 16; // 128 KB blocks; a longer text gets a block of its own
constexpr size_t firstBlockUnits = 64;           // a small table's column starts small
constexpr size_t garbageKept = 1 << 15;          // units left unused before a column is rewritten

// For example, 70000 rounds up to 131072, and 65536 stays 65536.
quint64 roundUp(quint64 offset)
{
    return (offset + blockUnits - 1) / blockUnits * blockUnits;
}

void checkRoom(quint64 end)
{
    // TextCell offsets and lengths are 32-bit, so a column ending past 2^32-1 units could not be
    // addressed; throwing avoids a silent wrap.
    if (end > std::numeric_limits<quint32>::max())
        throw std::length_error("a text column holds more than it can address");
}

// Most stored texts are plain ASCII, whose UTF-16 is each byte widened: written in one pass
// the compiler vectorises. False when a byte is not ASCII: out then holds nothing of use.
bool widenAscii(QByteArrayView bytes, char16_t *out)
{
    const auto *in = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype size = bytes.size();
    uchar seen = 0;
    for (qsizetype i = 0; i < size; ++i) {
        // Any byte of 0x80 or above leaves its high bit set in seen; empty input counts as ASCII.
        seen |= in[i];
        out[i] = in[i];
    }
    return seen < 0x80;
}
} // namespace

StoredColumns::StoredColumns(const QVector<FieldType> &types)
{
    m_columns.resize(size_t(types.size()));
    for (qsizetype i = 0; i < types.size(); ++i)
        m_columns[size_t(i)].isText = FieldIsText(types[i]);
}

void StoredColumns::reserve(size_t rows)
{
    for (Column &column : m_columns) {
        (column.isText ? void(column.cells.reserve(rows)) : void(column.numbers.reserve(rows)));
        column.nulls.reserve(rows);
    }
}

char16_t *StoredColumns::at(const Column &column, TextCell cell)
{
    // For example, offset 70000 means block 1, position 4464.
    return column.blocks[cell.offset / blockUnits].get() + cell.offset % blockUnits;
}

char16_t *StoredColumns::place(Column &column, size_t length, TextCell &cell)
{
    // used counts the full length placed here, before any later shorten gives some back.
    column.used += length;
    // A long text starts on a block boundary and takes roundUp(length) / blockUnits slots, only
    // the first of them allocated. For example, 100000 units with next at 10 start at 65536, end
    // at 196608, and leave slot 2 empty.
    if (length > blockUnits) {
        const quint64 start = roundUp(column.next);
        const quint64 end = start + roundUp(length);
        checkRoom(end);
        column.blocks.resize(size_t(end / blockUnits));
        auto &block = column.blocks[size_t(start / blockUnits)];
        block = std::make_unique_for_overwrite<char16_t[]>(length);
        if (start == 0)
            column.firstCapacity = length;
        column.next = end;
        cell = {quint32(start), quint32(length)};
        return block.get();
    }
    // A text that would cross the end of its block starts the next one; the units left behind
    // count neither as used nor as garbage.
    if (column.next % blockUnits + length > blockUnits)
        column.next = roundUp(column.next);
    const quint64 start = column.next;
    checkRoom(start + length);
    const size_t index = size_t(start / blockUnits);
    const size_t position = size_t(start % blockUnits);
    if (index >= column.blocks.size())
        column.blocks.resize(index + 1);
    auto &block = column.blocks[index];
    // For example, 10 units at 0 make the block 64 units; then 10 more at 60 need 70, so it
    // doubles to 128.
    if (index == 0 && position + length > column.firstCapacity) {
        // The first block grows while it is the only one, so a small table stays small.
        size_t capacity = std::max(column.firstCapacity, firstBlockUnits);
        while (capacity < position + length)
            capacity *= 2;
        capacity = std::min<size_t>(capacity, blockUnits);
        auto grown = std::make_unique_for_overwrite<char16_t[]>(capacity);
        if (block) {
            // Only units below position are copied, because everything placed so far in this block
            // lies before next.
            std::memcpy(grown.get(), block.get(), position * sizeof(char16_t));
            // The old block is kept so that text views into it stay valid.
            column.outgrown.push_back(std::move(block));
        }
        block = std::move(grown);
        column.firstCapacity = capacity;
    } else if (!block) {
        // Blocks after the first are allocated at full size at once.
        block = std::make_unique_for_overwrite<char16_t[]>(blockUnits);
    }
    column.next = start + length;
    cell = {quint32(start), quint32(length)};
    return block.get() + position;
}

void StoredColumns::shorten(Column &column, TextCell &cell, size_t length)
{
    column.used -= cell.length - length;
    // next moves back only for the text placed last and not for a long text's own block. For
    // example, 10 UTF-8 bytes that decode to 8 units give 2 back.
    if (cell.length <= blockUnits && column.next == quint64(cell.offset) + cell.length)
        column.next = cell.offset + length;
    cell.length = quint32(length);
}

TextCell StoredColumns::storeShared(Column &column, TextCell placed)
{
    if (!column.shared.isSharing())
        return placed;
    const QStringView text(at(column, placed), placed.length);
    if (const TextCell *known = column.shared.find(text)) {
        // This copy was placed last, so shortening it to 0 moves next back and the next text
        // reuses its units.
        shorten(column, placed, 0);
        return *known;
    }
    column.shared.remember(text, placed);
    return placed;
}

TextCell StoredColumns::store(Column &column, QStringView text)
{
    // An empty text takes no room; its default cell of length 0 reads back as a null view.
    if (text.isEmpty())
        return {};
    // Looking the text up before copying avoids placing a duplicate. appendUtf8 cannot do this,
    // because it has to decode before it can compare.
    if (const TextCell *known = column.shared.find(text))
        return *known;
    TextCell cell;
    std::memcpy(place(column, size_t(text.size()), cell), text.utf16(), size_t(text.size()) * sizeof(char16_t));
    column.shared.remember(text, cell);
    return cell;
}

void StoredColumns::pushText(Column &column, int field, TextCell cell)
{
    column.cells.push_back(cell);
    column.nulls.push_back(0);
    if (field == 0)
        ++m_rows;
}

void StoredColumns::appendNull(int field)
{
    Column &column = m_columns[size_t(field)];
    (column.isText ? void(column.cells.emplace_back()) : void(column.numbers.push_back(0)));
    column.nulls.push_back(1);
    if (field == 0)
        ++m_rows;
}

void StoredColumns::appendInteger(int field, qint64 value)
{
    Column &column = m_columns[size_t(field)];
    Q_ASSERT(!column.isText);
    column.numbers.push_back(value);
    column.nulls.push_back(0);
    if (field == 0)
        ++m_rows;
}

void StoredColumns::appendText(int field, QStringView value)
{
    Column &column = m_columns[size_t(field)];
    Q_ASSERT(column.isText);
    pushText(column, field, store(column, value));
}

void StoredColumns::appendUtf8(int field, QByteArrayView utf8)
{
    Column &column = m_columns[size_t(field)];
    Q_ASSERT(column.isText);
    TextCell cell;
    if (!utf8.isEmpty()) {
        // Decoded straight into the column, as QString::fromUtf8 would.
        char16_t *start = place(column, size_t(utf8.size()), cell);
        if (!widenAscii(utf8, start)) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QChar *out = reinterpret_cast<QChar *>(start);
            shorten(column, cell, size_t(decoder.appendToBuffer(out, utf8) - out));
        }
        // A text that decoded to nothing keeps the empty cell, like an empty appendText.
        cell = cell.length == 0 ? TextCell() : storeShared(column, cell);
    }
    pushText(column, field, cell);
}

void StoredColumns::appendRow(const QVector<QVariant> &values)
{
    for (int field = 0; field < fieldCount(); ++field) {
        // Fields beyond the given values are stored as null.
        const QVariant value = field < values.size() ? values[field] : QVariant();
        if (value.isNull() || !value.isValid())
            appendNull(field);
        else if (m_columns[size_t(field)].isText)
            appendText(field, value.toString());
        else
            appendInteger(field, value.toLongLong());
    }
}

void StoredColumns::appendEmptyRow()
{
    for (int field = 0; field < fieldCount(); ++field)
        appendNull(field);
}

QStringView StoredColumns::text(size_t row, int field) const
{
    const Column &column = m_columns[size_t(field)];
    Q_ASSERT(column.isText);
    const TextCell cell = column.cells[row];
    return cell.length == 0 ? QStringView() : QStringView(at(column, cell), qsizetype(cell.length));
}

QVariant StoredColumns::value(size_t row, int field) const
{
    const Column &column = m_columns[size_t(field)];
    if (column.nulls[row])
        return {};
    if (!column.isText)
        return QVariant(qlonglong(column.numbers[row]));
    const QStringView text = this->text(row, field);
    // A non-null empty text reads back as an empty string and not as a null QVariant; only the
    // nulls mark gives null.
    return QVariant(text.isEmpty() ? QStringLiteral("") : text.toString());
}

void StoredColumns::release(Column &column, TextCell cell)
{
    // Units are only counted and not freed, because another cell may share the same place; this is
    // why garbage is an estimate.
    column.garbage += cell.length;
}

void StoredColumns::setValue(size_t row, int field, const QVariant &value)
{
    Column &column = m_columns[size_t(field)];
    const bool null = value.isNull() || !value.isValid();
    column.nulls[row] = null ? 1 : 0;
    if (!column.isText) {
        column.numbers[row] = null ? 0 : value.toLongLong();
        return;
    }
    release(column, column.cells[row]);
    column.cells[row] = null ? TextCell() : store(column, value.toString());
    // For example, with 100000 units used, 60000 garbage triggers a rewrite and 40000 does not.
    // Rewriting frees the old blocks, so earlier text views become invalid.
    if (column.garbage > garbageKept && column.garbage * 2 > column.used)
        compact(column);
}

void StoredColumns::clearRow(size_t row)
{
    for (int field = 0; field < fieldCount(); ++field)
        setValue(row, field, QVariant());
}

void StoredColumns::limitLength(int field, qsizetype maxLength)
{
    Column &column = m_columns[size_t(field)];
    if (!column.isText || maxLength <= 0)
        return;
    for (TextCell &cell : column.cells) {
        if (cell.length > quint64(maxLength)) {
            const auto length = quint32(FittingLength(QStringView(at(column, cell), cell.length), maxLength));
            // Cells that shared a text are each cut and each counted here, which can count the
            // same units twice. No rewrite is started from here.
            column.garbage += cell.length - length;
            cell.length = length;
        }
    }
}

void StoredColumns::compact()
{
    for (Column &column : m_columns) {
        if (column.isText && column.garbage > 0)
            compact(column);
    }
}

void StoredColumns::compact(Column &column)
{
    // kept goes through place() like a new column, so its first block starts small again.
    Column kept;
    kept.isText = true;
    std::unordered_map<quint64, TextCell> moved; // texts shared before stay shared
    for (TextCell &cell : column.cells) {
        if (cell.length == 0)
            continue;
        const quint64 key = quint64(cell.offset) << 32 | cell.length;
        // Offset and length together name a place, so cells that shared a text before get one copy
        // and keep sharing it.
        auto [it, fresh] = moved.try_emplace(key);
        if (fresh)
            std::memcpy(place(kept, cell.length, it->second), at(column, cell), cell.length * sizeof(char16_t));
        cell = it->second;
    }
    column.blocks = std::move(kept.blocks);
    column.outgrown.clear();
    column.next = kept.next;
    column.used = kept.used;
    column.firstCapacity = kept.firstCapacity;
    column.garbage = 0;
    // The interner's cells point at the old offsets, so it has to be forgotten once the blocks
    // change.
    column.shared.forget();
}
