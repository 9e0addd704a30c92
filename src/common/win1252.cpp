/*
 * Converts between QString and Windows-1252 bytes, and reads and writes line files in that code
 * page. encode first turns each code point the code page cannot hold into '?', checking against a
 * set built once by decoding all 256 byte values, then hands the text to Qt's codec. decode and
 * readLines go the other way, and readLines splits lines on any line end. writeLines gives each
 * encoded line a CR LF end and commits through QSaveFile, or writes over the existing file in
 * place when asked to.
 */
#include "win1252.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

namespace Win1252 {

namespace {

QByteArray encodeRepresentable(const QString &text)
{
    QStringEncoder encoder("windows-1252", QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

bool isRepresentable(char32_t codePoint)
{
    // Built on the first call. Each byte that decodes to a single character other than U+FFFD adds
    // that character to the set, so a byte the codec leaves undefined adds nothing.
    static const QSet<char32_t> representable = [] {
        QSet<char32_t> set;
        for (int byte = 0; byte < 256; ++byte) {
            const QString decoded = decode(QByteArray(1, static_cast<char>(byte)));
            if (decoded.size() == 1 && decoded[0] != QChar::ReplacementCharacter)
                set.insert(decoded[0].unicode());
        }
        return set;
    }();
    return representable.contains(codePoint);
}

}

// Every character the code page cannot hold becomes one "?" (the codec alone would write a
// control byte, one per UTF-16 unit).
QByteArray encode(const QString &text)
{
    QString held;
    held.reserve(text.size());
    // toUcs4 joins surrogate pairs, so an emoji (one code point, two UTF-16 units) becomes a
    // single '?'.
    for (const char32_t codePoint : text.toUcs4())
        held += isRepresentable(codePoint) ? QChar(static_cast<char16_t>(codePoint)) : QChar(u'?');
    return encodeRepresentable(held);
}

QStringList unrepresentable(const QString &text)
{
    QStringList found;
    for (const char32_t codePoint : text.toUcs4()) {
        if (isRepresentable(codePoint))
            continue;
        const QString character = QString::fromUcs4(&codePoint, 1);
        if (!found.contains(character))
            found.append(character);
    }
    return found;
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-1252", QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // A CR directly followed by LF is one line end. Skipping the LF keeps "a\r\nb" at two
        // lines instead of three with an empty one between.
        if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

std::optional<QStringList> readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return splitLines(decode(file.readAll()));
}

bool writeLines(const QString &path, const QStringList &lines, QString *error, Replace replace)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += encode(line);
        bytes += "\r\n";
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        if (file.write(bytes) == bytes.size() && file.commit())
            return true;
    } else if (replace == Replace::AtomicallyOrInPlace && QFileInfo::exists(path)) {
        // No new file can be made beside it; the file itself may still take the new text.
        QFile inPlace(path);
        if (inPlace.open(QIODevice::WriteOnly | QIODevice::Truncate) && inPlace.write(bytes) == bytes.size()
            && inPlace.flush())
            return true;
    }
    if (error)
        *error = file.errorString();
    return false;
}

}
