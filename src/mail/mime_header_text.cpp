/*
 * Turns subjects, display names and attachment file names into header values. Short printable
 * ASCII passes unchanged; anything else becomes base64 UTF-8 encoded words joined by folding
 * breaks, and file names with other characters become a percent-encoded filename* parameter.
 */
#include "mime_header_text.h"

namespace {

// Encoded words stay within the recommended 76 characters with a header name before them.
constexpr qsizetype plainLimit = 60;
// 42 bytes encode to 56 base64 characters, which is 68 with the "=?UTF-8?B?" and "?=" around them.
constexpr qsizetype wordBytes = 42;
const QByteArray fold = "\r\n ";

bool isPlainAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    // Text holding "=?" is encoded too, so a reader cannot take part of it for an encoded word.
    return !text.contains(QStringLiteral("=?"));
}

QByteArray encodedWord(const QByteArray &utf8)
{
    return "=?UTF-8?B?" + utf8.toBase64() + "?=";
}

// Splits at character boundaries only, so each word decodes on its own.
QByteArray encodedWords(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArrayList words;
    QByteArray chunk;
    qsizetype i = 0;
    while (i < utf8.size()) {
        qsizetype length = 1;
        // Counts the continuation bytes (10xxxxxx) after a lead byte, so "é" (C3 A9) moves into
        // the next word whole rather than being split.
        while (i + length < utf8.size() && (uchar(utf8[i + length]) & 0xC0) == 0x80)
            ++length;
        if (chunk.size() + length > wordBytes) {
            words << encodedWord(chunk);
            chunk.clear();
        }
        chunk += utf8.mid(i, length);
        i += length;
    }
    if (!chunk.isEmpty())
        words << encodedWord(chunk);
    return words.join(fold);
}

}

QByteArray EncodedHeaderText(const QString &text)
{
    if (isPlainAscii(text) && text.size() <= plainLimit)
        return text.toLatin1();
    return encodedWords(text);
}

QByteArray MailboxHeader(const MailRecipient &recipient)
{
    const QByteArray address = recipient.address.toUtf8();
    if (recipient.name.isEmpty())
        return address;
    const QString quoted = QuotedDisplayName(recipient.name);
    const QByteArray name = isPlainAscii(quoted) && quoted.size() <= plainLimit
        ? quoted.toLatin1()
        : encodedWords(recipient.name);
    return name + " <" + address + '>';
}

QByteArray AttachmentDisposition(const QString &fileName)
{
    if (isPlainAscii(fileName) && !fileName.contains(u'"') && !fileName.contains(u'\\'))
        return "attachment; filename=\"" + fileName.toLatin1() + '"';
    return "attachment; filename*=UTF-8''" + fileName.toUtf8().toPercentEncoding("!#$&+^`|");
}
