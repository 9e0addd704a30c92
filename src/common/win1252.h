#pragma once

#include <QByteArray>
#include <QStringList>
#include <optional>

// The program's 8-bit files are Windows-1252 with CR LF line ends.
namespace Win1252 {
QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);
// The characters of text the code page cannot hold, each once, in order of first appearance
// (a character outside the basic plane, such as an emoji, is one entry).
QStringList unrepresentable(const QString &text);

// Splits on CR LF, lone LF or lone CR; a final line end does not add an empty line.
QStringList splitLines(const QString &text);
std::optional<QStringList> readLines(const QString &path);
enum class Replace { Atomically, AtomicallyOrInPlace };
// Writes each line followed by CR LF, atomically (a crash never leaves half a file). With
// AtomicallyOrInPlace a file that can be written in a folder that takes no new file (a read-only
// folder) is written over in place instead.
bool writeLines(const QString &path, const QStringList &lines, QString *error = nullptr,
    Replace replace = Replace::Atomically);
}
