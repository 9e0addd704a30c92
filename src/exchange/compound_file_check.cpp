/*
 * Reads an Excel 97-2003 compound file held in memory. The header gives the sector size and the
 * sectors of the allocation table, and chains through that table give the directory and each
 * stream. Streams below the header's size limit come instead from 64-byte pieces of the root
 * entry's stream, chained by their own table. Each public function builds its own Container, and
 * readHeader must succeed first, since it sets the sector size and fills the table that sector and
 * chain use.
 */
#include "compound_file_check.h"

#include "little_endian_bytes.h"

#include <QString>
#include <QtEndian>
#include <vector>

namespace {

// Entries from this value up are not sector numbers, so any of them ends a chain.
constexpr quint32 lastRegularSector = 0xFFFFFFFA;
constexpr int headerSize = 512;
constexpr int headerFatEntries = 109;
constexpr int entrySize = 128;
constexpr int nameField = 64;

class Container : public LittleEndianBytes {
public:
    using LittleEndianBytes::LittleEndianBytes;

    bool readHeader()
    {
        if (m_bytes.size() < headerSize)
            return false;
        // The exponent of the sector size: 9 gives 512-byte sectors, 12 gives 4096-byte ones.
        const quint16 shift = u16(30);
        if (shift != 9 && shift != 12)
            return false;
        // The header takes the whole first sector, whatever its size.
        m_sectorSize = qsizetype(1) << shift;
        // A 1537-byte file with 512-byte sectors gives 1536 / 512 = 3 sectors after the header,
        // the last holding one byte.
        m_sectorCount = qMax<qsizetype>(0, (m_bytes.size() - 1) / m_sectorSize);
        return readFat();
    }

    quint32 directoryStart() const { return u32(48); }

    // The bytes of a sector, or an empty array for one outside the file. A last sector cut
    // short reads as if padded with zeros.
    QByteArray sector(quint32 index) const
    {
        if (qsizetype(index) >= m_sectorCount)
            return {};
        // Sector n starts after the header sector, so sector 0 of 512-byte sectors starts at byte
        // 512.
        QByteArray block = m_bytes.mid((qsizetype(index) + 1) * m_sectorSize, m_sectorSize);
        block.append(QByteArray(m_sectorSize - block.size(), '\0'));
        return block;
    }

    // Follows a chain through the allocation table; false on a loop or a sector outside it.
    bool chain(quint32 start, std::vector<quint32> &sectors) const
    {
        for (quint32 at = start; at < lastRegularSector; at = m_fat[at]) {
            // A chain longer than the table must revisit a sector, so the length check ends any
            // loop. The index is checked before m_fat[at] is read.
            if (at >= m_fat.size() || sectors.size() >= m_fat.size())
                return false;
            sectors.push_back(at);
        }
        return true;
    }

    // A stream's bytes by its first sector and size; an empty array when its chain breaks.
    QByteArray stream(quint32 start, quint32 size) const
    {
        // Offset 56 holds the size below which a stream lives in the mini stream.
        const QByteArray bytes = size < u32(56) ? miniChainBytes(start, size) : chainBytes(start);
        // A chain that yields fewer bytes than the declared size counts as broken.
        return bytes.size() >= qsizetype(size) ? bytes.left(size) : QByteArray();
    }

    QByteArray directory() const { return chainBytes(directoryStart()); }

private:
    QByteArray chainBytes(quint32 start) const
    {
        std::vector<quint32> sectors;
        if (!chain(start, sectors))
            return {};
        QByteArray bytes;
        for (const quint32 index : sectors)
            bytes += sector(index);
        return bytes;
    }

    // Small streams live in 64-byte pieces of the root entry's stream, chained by their own table.
    QByteArray miniChainBytes(quint32 start, quint32 size) const
    {
        // The mini table's chain starts at header offset 60, and the root entry's stream starts at
        // offset 116 of the first directory entry.
        const QByteArray table = chainBytes(u32(60));
        const QByteArray root = directory().left(entrySize);
        if (root.size() < entrySize)
            return {};
        const QByteArray pieces = chainBytes(qFromLittleEndian<quint32>(root.constData() + 116));
        QByteArray bytes;
        // Each step adds 64 bytes, so the size bound also ends a looping mini chain.
        for (quint32 at = start; at < lastRegularSector && bytes.size() < qsizetype(size);) {
            if (qsizetype(at) * 4 + 4 > table.size() || qsizetype(at) * 64 + 64 > pieces.size())
                return {};
            bytes += pieces.mid(qsizetype(at) * 64, 64);
            at = qFromLittleEndian<quint32>(table.constData() + qsizetype(at) * 4);
        }
        return bytes;
    }

    // The allocation table's sectors are listed in the header, then in a chain of extra sectors.
    bool readFat()
    {
        const quint32 fatSectors = u32(44);
        // The table cannot have more sectors than the file holds.
        if (qsizetype(fatSectors) > m_sectorCount)
            return false;
        std::vector<quint32> listed;
        // The header lists up to 109 table sectors, from offset 76.
        for (int i = 0; i < headerFatEntries && listed.size() < fatSectors; ++i)
            listed.push_back(u32(76 + i * 4));
        quint32 extra = u32(68);
        for (qsizetype steps = 0; listed.size() < fatSectors; ++steps) {
            const QByteArray block = sector(extra);
            // The step bound ends a looping chain of extra sectors.
            if (block.isEmpty() || steps > m_sectorCount)
                return false;
            // The last word of each extra sector links the next one, so a 512-byte sector lists
            // 127 table sectors.
            const qsizetype perBlock = m_sectorSize / 4 - 1;
            for (qsizetype i = 0; i < perBlock && listed.size() < fatSectors; ++i)
                listed.push_back(qFromLittleEndian<quint32>(block.constData() + i * 4));
            extra = qFromLittleEndian<quint32>(block.constData() + perBlock * 4);
        }
        for (const quint32 index : listed) {
            const QByteArray block = sector(index);
            if (block.isEmpty())
                return false;
            for (qsizetype i = 0; i < m_sectorSize; i += 4)
                m_fat.push_back(qFromLittleEndian<quint32>(block.constData() + i));
        }
        return true;
    }

    qsizetype m_sectorSize = 0;
    qsizetype m_sectorCount = 0;
    std::vector<quint32> m_fat;
};

// The cells every sheet's dimensions record declares; FreeXL sets memory aside for all of them
// when it opens the file. Excel 97 records carry 32-bit rows, older ones 16-bit.
qint64 dimensionCells(const QByteArray &stream)
{
    constexpr quint16 dimensions = 0x0200;
    qint64 cells = 0;
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const quint16 type = qFromLittleEndian<quint16>(stream.constData() + at);
        const quint16 length = qFromLittleEndian<quint16>(stream.constData() + at + 2);
        const char *body = stream.constData() + at + 4;
        // A record whose length runs past the stream's end is skipped. The loop condition ignores
        // a trailing piece shorter than a record header.
        if (type == dimensions && at + 4 + length <= stream.size()) {
            // The row bound at body offset 4 times the column bound at offset 10, or the 16-bit
            // bounds at offsets 2 and 6 in the older layout.
            if (length >= 14)
                cells += qint64(qFromLittleEndian<quint32>(body + 4)) * qFromLittleEndian<quint16>(body + 10);
            else if (length >= 10)
                cells += qint64(qFromLittleEndian<quint16>(body + 2)) * qFromLittleEndian<quint16>(body + 6);
        }
        at += 4 + length;
    }
    return cells;
}

} // namespace

bool CompoundFileCheck::directoryIsSound(const QByteArray &file)
{
    Container container(file);
    std::vector<quint32> sectors;
    if (!container.readHeader() || !container.chain(container.directoryStart(), sectors) || sectors.empty())
        return false;
    for (const quint32 index : sectors) {
        const QByteArray block = container.sector(index);
        if (block.isEmpty())
            return false;
        for (qsizetype entry = 0; entry + entrySize <= block.size(); entry += entrySize) {
            const quint16 nameBytes = qFromLittleEndian<quint16>(block.constData() + entry + nameField);
            // Names are UTF-16, so a valid byte length is even and at most the 64-byte field.
            if (nameBytes > nameField || nameBytes % 2 != 0)
                return false;
        }
    }
    return true;
}

QByteArray CompoundFileCheck::workbookStream(const QByteArray &file)
{
    Container container(file);
    if (!container.readHeader())
        return {};
    const QByteArray directory = container.directory();
    for (qsizetype entry = 0; entry + entrySize <= directory.size(); entry += entrySize) {
        const char *at = directory.constData() + entry;
        // The length counts the terminator, so "Workbook" gives 18 bytes and 18 / 2 - 1 = 8
        // characters. Clamping keeps a wrong length inside the field.
        const quint16 nameBytes = qMin<quint16>(qFromLittleEndian<quint16>(at + nameField), nameField);
        const QString name
            = QString::fromUtf16(reinterpret_cast<const char16_t *>(at), qMax(0, nameBytes / 2 - 1));
        // Type 2 marks a stream entry.
        if (at[66] != 2 || (name != u"Workbook" && name != u"Book"))
            continue;
        return container.stream(qFromLittleEndian<quint32>(at + 116), qFromLittleEndian<quint32>(at + 120));
    }
    return {};
}

qint64 CompoundFileCheck::declaredCells(const QByteArray &file)
{
    const QByteArray stream = workbookStream(file);
    // An empty stream also gives -1, which sets it apart from a workbook that declares no cells.
    return stream.isEmpty() ? -1 : dimensionCells(stream);
}
