#include "quoted_printable.h"

#include <QList>

namespace QuotedPrintable {

namespace {

bool isPlain(char byte)
{
    return byte >= '!' && byte <= '~' && byte != '=';
}

// A "." at the start of a line would be taken for a line of its own by some mail relays.
qsizetype tokenLength(char byte, bool lineStart, bool last)
{
    if (byte == '.' && lineStart)
        return 3;
    if (isPlain(byte))
        return 1;
    if (byte == ' ' || byte == '\t')
        return last ? 3 : 1;
    return 3;
}

void appendToken(QByteArray &out, char byte, bool lineStart, bool last)
{
    if (tokenLength(byte, lineStart, last) == 1) {
        out += byte;
        return;
    }
    static const char digits[] = "0123456789ABCDEF";
    const auto value = static_cast<unsigned char>(byte);
    out += '=';
    out += digits[value >> 4];
    out += digits[value & 0x0F];
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}

QByteArray encode(const QByteArray &bytes, int usedColumns)
{
    const qsizetype count = bytes.size();
    // rest[i]: encoded length of bytes i.. when byte i does not begin a line.
    QList<qsizetype> rest(count + 1, 0);
    for (qsizetype i = count - 1; i >= 0; --i)
        rest[i] = rest[i + 1] + tokenLength(bytes[i], false, i == count - 1);

    QByteArray out;
    out.reserve(count * 3 + count / 20 * 3);
    qsizetype column = usedColumns;
    qsizetype i = 0;
    while (i < count) {
        // The value's own first byte counts as a line start too.
        bool lineStart = column == 0 || i == 0;
        const qsizetype restLength = rest[i] + (lineStart && bytes[i] == '.' ? 2 : 0);
        if (column + restLength <= maxLineLength) {
            for (; i < count; ++i, lineStart = false)
                appendToken(out, bytes[i], lineStart, i == count - 1);
            break;
        }
        for (; i < count && column + 1 <= lastStartColumn; ++i, lineStart = false) {
            column += tokenLength(bytes[i], lineStart, i == count - 1);
            appendToken(out, bytes[i], lineStart, i == count - 1);
        }
        out += "=\r\n";
        column = 0;
    }
    return out;
}

QByteArray decode(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    const qsizetype count = text.size();
    for (qsizetype i = 0; i < count; ++i) {
        const char c = text[i];
        if (c != '=') {
            out += c;
            continue;
        }
        if (i + 2 < count && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
            continue;
        }
        // A soft break: "=", optional trailing blanks, then a line end or the end of the text.
        qsizetype next = i + 1;
        while (next < count && (text[next] == ' ' || text[next] == '\t'))
            ++next;
        if (next == count) {
            i = next - 1;
            continue;
        }
        if (text[next] == '\r' || text[next] == '\n') {
            if (text[next] == '\r' && next + 1 < count && text[next + 1] == '\n')
                ++next;
            i = next;
            continue;
        }
        out += c;
    }
    return out;
}

}
