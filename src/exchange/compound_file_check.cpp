#include "compound_file_check.h"

#include <QtEndian>
#include <vector>

namespace {

constexpr quint32 lastRegularSector = 0xFFFFFFFA;
constexpr int headerSize = 512;
constexpr int headerFatEntries = 109;
constexpr int entrySize = 128;
constexpr int nameField = 64;

class Container {
public:
    explicit Container(const QByteArray &file)
        : m_file(file)
    {
    }

    bool readHeader()
    {
        if (m_file.size() < headerSize)
            return false;
        const quint16 shift = u16(30);
        if (shift != 9 && shift != 12)
            return false;
        m_sectorSize = qsizetype(1) << shift;
        m_sectorCount = (m_file.size() - headerSize + m_sectorSize - 1) / m_sectorSize;
        return readFat();
    }

    quint32 directoryStart() const { return u32(48); }

    // The bytes of a sector, or an empty array for one outside the file. A last sector cut
    // short reads as if padded with zeros.
    QByteArray sector(quint32 index) const
    {
        if (qsizetype(index) >= m_sectorCount)
            return {};
        QByteArray block = m_file.mid(headerSize + qsizetype(index) * m_sectorSize, m_sectorSize);
        block.append(QByteArray(m_sectorSize - block.size(), '\0'));
        return block;
    }

    // Follows a chain through the allocation table; false on a loop or a sector outside it.
    bool chain(quint32 start, std::vector<quint32> &sectors) const
    {
        for (quint32 at = start; at < lastRegularSector; at = m_fat[at]) {
            if (at >= m_fat.size() || sectors.size() >= m_fat.size())
                return false;
            sectors.push_back(at);
        }
        return true;
    }

private:
    quint16 u16(qsizetype offset) const { return qFromLittleEndian<quint16>(m_file.constData() + offset); }
    quint32 u32(qsizetype offset) const { return qFromLittleEndian<quint32>(m_file.constData() + offset); }

    // The allocation table's sectors are listed in the header, then in a chain of extra sectors.
    bool readFat()
    {
        const quint32 fatSectors = u32(44);
        if (qsizetype(fatSectors) > m_sectorCount)
            return false;
        std::vector<quint32> listed;
        for (int i = 0; i < headerFatEntries && listed.size() < fatSectors; ++i)
            listed.push_back(u32(76 + i * 4));
        quint32 extra = u32(68);
        for (qsizetype steps = 0; listed.size() < fatSectors; ++steps) {
            const QByteArray block = sector(extra);
            if (block.isEmpty() || steps > m_sectorCount)
                return false;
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

    const QByteArray &m_file;
    qsizetype m_sectorSize = 0;
    qsizetype m_sectorCount = 0;
    std::vector<quint32> m_fat;
};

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
            if (nameBytes > nameField || nameBytes % 2 != 0)
                return false;
        }
    }
    return true;
}
