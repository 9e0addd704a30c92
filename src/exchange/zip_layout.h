#pragma once

#include "little_endian_bytes.h"

// The classic zip layout as the archive checks read it: the records' signatures and fixed sizes,
// and where the end record is.
namespace ZipLayout {

constexpr quint32 endSignature = 0x06054b50;
constexpr quint32 entrySignature = 0x02014b50;
constexpr quint32 localSignature = 0x04034b50;
constexpr qsizetype endSize = 22;
constexpr qsizetype entrySize = 46;
constexpr qsizetype localSize = 30;

class Reader : public LittleEndianBytes {
public:
    using LittleEndianBytes::LittleEndianBytes;

    // The end record sits after the directory, followed only by a comment of at most 64 KiB;
    // -1 when there is none.
    qsizetype findEnd() const;
};

} // namespace ZipLayout
