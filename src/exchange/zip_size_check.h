#pragma once

#include <QByteArray>

// Reads the sizes a zip archive declares for its entries before liborcus unpacks them: liborcus
// unpacks an entry whole, to the size declared, so a small archive could ask for gigabytes.
namespace ZipSizeCheck {
// The archive's entries unpacked would take this many bytes at most.
constexpr qint64 maxUnpackedBytes = qint64(256) * 1024 * 1024;
enum class Result { Fine, TooLarge, Unreadable };
Result check(const QByteArray &zip);
}
