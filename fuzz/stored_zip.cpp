/*
 * Builds an uncompressed zip in memory. add appends a local header and the raw content to one
 * buffer, and a matching directory record to another that points back at that header. bytes joins
 * the two buffers and adds the end record, which counts the entries and locates the directory.
 */
#include "stored_zip.h"

#include <array>

namespace {

quint32 crc32(const QByteArray &bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> values {};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            values[i] = c;
        }
        return values;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void put16(QByteArray &out, quint32 value)
{
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

void put32(QByteArray &out, quint32 value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Version, flags, method (stored), time, date, checksum and both sizes: the same in the entry
// and in the directory.
void putCommon(QByteArray &out, quint32 crc, quint32 size)
{
    // Version 20, no flags, method 0 (stored), then a fixed time and date. The size is written
    // twice because stored data is its own compressed form.
    put16(out, 20);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0x21);
    put32(out, crc);
    put32(out, size);
    put32(out, size);
}

} // namespace

void StoredZip::add(const QByteArray &name, const QByteArray &content)
{
    const quint32 crc = crc32(content);
    const quint32 size = quint32(content.size());
    // The offset is the length of the entries buffer before this header is added. The directory
    // record keeps it so a reader can find the local header.
    const quint32 offset = quint32(m_entries.size());

    put32(m_entries, 0x04034b50);
    putCommon(m_entries, crc, size);
    put16(m_entries, quint32(name.size()));
    put16(m_entries, 0);
    m_entries += name;
    m_entries += content;

    put32(m_directory, 0x02014b50);
    put16(m_directory, 20);
    putCommon(m_directory, crc, size);
    put16(m_directory, quint32(name.size()));
    put16(m_directory, 0); // extra field
    put16(m_directory, 0); // comment
    put16(m_directory, 0); // disk
    put16(m_directory, 0); // internal attributes
    put32(m_directory, 0); // external attributes
    put32(m_directory, offset);
    m_directory += name;
    ++m_count;
}

QByteArray StoredZip::bytes() const
{
    QByteArray out = m_entries + m_directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The entry count appears twice: once for this disk and once in total.
    put16(out, m_count);
    put16(out, m_count);
    put32(out, quint32(m_directory.size()));
    put32(out, quint32(m_entries.size()));
    put16(out, 0);
    return out;
}
