#pragma once

#include "read_failure.h"
#include "sheet_table.h"

#include <QByteArray>
#include <QString>
#include <optional>

// A text file of contacts: the ";" layout (one header line of column names, then one line per
// row), or, when the header has no ";" but a "," or a tab, a quoted CSV file with that
// separator. The encoding is found from the bytes: UTF-8 with or without a byte order mark,
// UTF-16 with one, otherwise Windows-1252.
namespace TextTableReader {
// The text of the bytes, or nothing when they are not text.
std::optional<QString> decode(const QByteArray &bytes);
ReadFailure read(const QByteArray &bytes, SheetTable &table);
}
