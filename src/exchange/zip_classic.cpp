/*
 * Detects zip64 records in an archive, and rewrites such an archive in the classic layout when its
 * entry count fits in 16 bits and its uncompressed sizes in 32 bits. Both functions walk the
 * central directory the end record points to, using Reader's checked little-endian reads.
 * fromZip64 writes a fresh local header followed by the compressed data for each entry. After
 * those come a new central directory and end record, with no extra fields or comments. A record
 * out of bounds or with a wrong signature gives false or an empty array.
 */
#include "zip_classic.h"

#include "zip_layout.h"

#include <QtEndian>

using namespace ZipLayout;

namespace {

constexpr quint32 end64Signature = 0x06064b50;
constexpr quint32 locatorSignature = 0x07064b50;
// This is the all-ones value a 32-bit size or offset holds when the real value is in the zip64
// field.
constexpr quint32 wide = 0xFFFFFFFF;
constexpr quint16 zip64Field = 0x0001;

class Archive : public Reader {
public:
    using Reader::Reader;

    quint64 u64(qsizetype offset) const { return qFromLittleEndian<quint64>(m_bytes.constData() + offset); }

    // The zip64 field among an entry's extra fields, or -1.
    qsizetype zip64Extra(qsizetype extra, quint16 length) const
    {
        // Each extra field is a 16-bit id and a 16-bit size, followed by that many bytes. The walk
        // stops at the end of the extra data or at a header that does not fit.
        for (qsizetype at = extra; at + 4 <= extra + length && fits(at, 4);) {
            const quint16 size = u16(at + 2);
            if (u16(at) == zip64Field)
                return fits(at + 4, size) ? at + 4 : -1;
            at += 4 + size;
        }
        return -1;
    }
};

// Appends value as two little-endian bytes, the byte order of the zip fields.
void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

} // namespace

// A zip64 locator just before the end record marks zip64. So does a wide size or offset in any
// central entry, or in the local header that entry points to. An entry that is out of bounds or
// lacks its signature ends the walk with false.
bool ZipClassic::usesZip64(const QByteArray &zip)
{
    const Archive archive(zip);
    const qsizetype end = archive.findEnd();
    if (end < 0)
        return false;
    if (end >= 20 && archive.u32(end - 20) == locatorSignature)
        return true;
    // The directory offset here and the entry count in the loop come from the end record's classic
    // 32-bit and 16-bit fields.
    qsizetype at = archive.u32(end + 16);
    for (quint16 i = 0; i < archive.u16(end + 10); ++i) {
        if (!archive.fits(at, entrySize) || archive.u32(at) != entrySignature)
            return false;
        if (archive.u32(at + 20) == wide || archive.u32(at + 24) == wide || archive.u32(at + 42) == wide)
            return true;
        const qsizetype local = archive.u32(at + 42);
        if (archive.fits(local, localSize) && archive.u32(local) == localSignature
            && (archive.u32(local + 18) == wide || archive.u32(local + 22) == wide))
            return true;
        // Moves to the next entry, past the fixed part plus the name, extra field and comment
        // lengths.
        at += entrySize + archive.u16(at + 28) + archive.u16(at + 30) + archive.u16(at + 32);
    }
    return false;
}

QByteArray ZipClassic::fromZip64(const QByteArray &zip)
{
    const Archive archive(zip);
    const qsizetype end = archive.findEnd();
    if (end < 0)
        return {};
    quint64 entries = archive.u16(end + 10);
    quint64 directory = archive.u32(end + 16);
    // A zip64 locator before the end record leads to the zip64 end record and its counts.
    if (end >= 20 && archive.u32(end - 20) == locatorSignature) {
        // The locator holds the zip64 end record's offset 8 bytes in. That record gives the 64-bit
        // entry count and directory offset.
        const quint64 end64 = archive.u64(end - 20 + 8);
        if (end64 > quint64(zip.size()) || !archive.fits(qsizetype(end64), 56)
            || archive.u32(qsizetype(end64)) != end64Signature)
            return {};
        entries = archive.u64(qsizetype(end64) + 32);
        directory = archive.u64(qsizetype(end64) + 48);
    }
    // The classic end record counts entries in 16 bits, so more than 65535 entries cannot be
    // rewritten.
    if (entries > 0xFFFF || directory > quint64(zip.size()))
        return {};
    QByteArray locals;
    QByteArray central;
    qsizetype at = qsizetype(directory);
    for (quint64 i = 0; i < entries; ++i) {
        if (!archive.fits(at, entrySize) || archive.u32(at) != entrySignature)
            return {};
        const quint16 nameLength = archive.u16(at + 28);
        const quint16 extraLength = archive.u16(at + 30);
        // next covers the name, extra field and comment, so the whole entry is bounds-checked
        // before any of it is read.
        const qsizetype next = at + entrySize + nameLength + extraLength + archive.u16(at + 32);
        if (!archive.fits(at, next - at))
            return {};
        quint64 size = archive.u32(at + 24);
        quint64 packed = archive.u32(at + 20);
        quint64 local = archive.u32(at + 42);
        // The zip64 field holds, in this order, only the values marked as wide.
        qsizetype field = archive.zip64Extra(at + entrySize + nameLength, extraLength);
        // For example, when only the size and local offset are wide, the size takes the field's
        // first 8 bytes and the offset the next 8.
        for (quint64 *value : { &size, &packed, &local }) {
            if (*value != wide)
                continue;
            if (field < 0 || !archive.fits(field, 8))
                return {};
            *value = archive.u64(field);
            field += 8;
        }
        // An uncompressed size of 4 GiB or more has no classic form. The local header must check
        // out before its lengths are read.
        if (size >= wide || packed > quint64(zip.size()) || local > quint64(zip.size())
            || !archive.fits(qsizetype(local), localSize) || archive.u32(qsizetype(local)) != localSignature)
            return {};
        // The data follows the local header's own name and extra lengths, which can differ from
        // the central entry's.
        const qsizetype data = qsizetype(local) + localSize + archive.u16(qsizetype(local) + 26)
            + archive.u16(qsizetype(local) + 28);
        if (!archive.fits(data, qsizetype(packed)))
            return {};
        const QByteArray name = zip.mid(at + entrySize, nameLength);
        const quint32 offset = quint32(locals.size());
        // Version needed, flags, method, time, date and checksum; no descriptor follows the data.
        QByteArray common = zip.mid(at + 6, 14);
        // Version needed becomes 20, and flag bit 3 is cleared because both sizes are now written
        // in the headers.
        common[0] = 20;
        common[1] = 0;
        common[2] = char(common.at(2) & ~0x08);
        put32(locals, localSignature);
        locals += common;
        put32(locals, quint32(packed));
        put32(locals, quint32(size));
        put16(locals, nameLength);
        // Writes no extra field, so the zip64 field is dropped along with any others.
        put16(locals, 0);
        locals += name;
        locals += zip.mid(data, qsizetype(packed));
        put32(central, entrySignature);
        central += zip.mid(at + 4, 2);
        central += common;
        put32(central, quint32(packed));
        put32(central, quint32(size));
        put16(central, nameLength);
        put32(central, 0); // no extra field, no comment
        central += zip.mid(at + 34, 8); // disk, attributes
        // offset is where this entry's new local header starts in locals.
        put32(central, offset);
        central += name;
        at = next;
    }
    QByteArray out = locals + central;
    put32(out, endSignature);
    // Disk numbers are 0 and the entry count goes in both count fields. The directory starts right
    // after the local headers, and the archive comment is dropped.
    put32(out, 0);
    put16(out, quint16(entries));
    put16(out, quint16(entries));
    put32(out, quint32(central.size()));
    put32(out, quint32(locals.size()));
    put16(out, 0);
    return out;
}
