#pragma once

#include <QByteArray>

// Quoted-printable as cards carry it: 7-bit text, soft line breaks, no encoded byte split.
namespace QuotedPrintable {

// The longest output line, soft break "=" included; a byte that would begin at column 72 or
// later moves to the next line.
constexpr int maxLineLength = 74;
constexpr int lastStartColumn = 71;

// The encoded form of bytes for a line whose first usedColumns characters are already taken
// (the property name and parameters). Soft breaks are "=" CR LF; no final line end.
QByteArray encode(const QByteArray &bytes, int usedColumns = 0);

// Undoes encode and any sender's variant of it: soft breaks after CR LF, LF or CR, lower-case
// digits. A "=" that starts no valid escape stays as it is.
QByteArray decode(const QByteArray &text);

}
