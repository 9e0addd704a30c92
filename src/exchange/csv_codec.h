#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The two text layouts the import reads.
namespace CsvCodec {
// Fields cut with ";" and nothing else: no quoting, a separator at the end of a line adds no
// field, two separators in a row give an empty field.
QStringList splitSemicolonLine(const QString &line);
// RFC 4180 records: quoted fields, doubled quotes, separators and line breaks inside quotes.
// Empty lines give no record.
std::vector<QStringList> parseQuoted(const QString &text, QChar separator);
// The first line's separator outside quotes: ";" when it has one, otherwise "," or a tab;
// a null character when it has none of them.
QChar headerSeparator(const QString &text);
}
