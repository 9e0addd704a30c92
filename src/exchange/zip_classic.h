#pragma once

#include <QByteArray>

// liborcus reads only the classic zip layout. Writers that stream (and some that do not) mark
// entries with the 64-bit sizes of zip64 even in small archives; such an archive is rewritten
// here with the same packed data under classic headers, without unpacking anything.
namespace ZipClassic {
// True when the archive uses any zip64 size, offset or count.
bool usesZip64(const QByteArray &zip);
// The archive in the classic layout, or an empty array when it cannot be read or does not fit
// the classic limits.
QByteArray fromZip64(const QByteArray &zip);
}
