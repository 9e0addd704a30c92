#include "zip_size_check.h"

#include "zip_layout.h"

using namespace ZipLayout;

ZipSizeCheck::Result ZipSizeCheck::check(const QByteArray &zip)
{
    const Reader reader(zip);
    const qsizetype end = reader.findEnd();
    if (end < 0)
        return Result::Unreadable;
    const quint16 entries = reader.u16(end + 10);
    qsizetype at = reader.u32(end + 16);
    qint64 total = 0;
    for (quint16 i = 0; i < entries; ++i) {
        if (!reader.fits(at, entrySize) || reader.u32(at) != entrySignature)
            return Result::Unreadable;
        // The entry's own header declares the sizes again; either may be the one used.
        quint32 size = reader.u32(at + 24);
        quint32 packed = reader.u32(at + 20);
        const qsizetype local = reader.u32(at + 42);
        if (reader.fits(local, localSize) && reader.u32(local) == localSignature) {
            size = qMax(size, reader.u32(local + 22));
            packed = qMax(packed, reader.u32(local + 18));
        }
        // liborcus sets aside room for the packed entry too: one larger than the archive is a lie.
        if (packed > zip.size())
            return Result::Unreadable;
        total += size;
        if (total > maxUnpackedBytes)
            return Result::TooLarge;
        at += entrySize + reader.u16(at + 28) + reader.u16(at + 30) + reader.u16(at + 32);
    }
    return Result::Fine;
}
