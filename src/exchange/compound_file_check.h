#pragma once

#include <QByteArray>

// Checks the container of an Excel 97-2003 workbook before FreeXL reads it. FreeXL trusts the
// lengths in the container's directory and reads past its own buffers when one is out of range.
namespace CompoundFileCheck {
// True when every directory entry reachable from the header has a name that fits its field.
bool directoryIsSound(const QByteArray &file);
// The cells the workbook's sheets declare, summed, or -1 when its stream cannot be read.
qint64 declaredCells(const QByteArray &file);
// The workbook stream of an Excel workbook, or an empty array when there is none or it is damaged.
QByteArray workbookStream(const QByteArray &file);
}
