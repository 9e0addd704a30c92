/*
 * Decodes posted form bodies and encodes reply text, both in Windows-1252. Any single malformed
 * pair rejects the whole body.
 */
#include "form_data.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // -1 marks a character that is not a hex digit.
    return -1;
}

std::optional<QByteArray> percentDecode(QByteArrayView text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%') {
            // A '%' needs two more characters: "a%4" (size 3, i 1) is rejected, while "a%41"
            // decodes to "aA".
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            // For example, "%E9" gives 14 * 16 + 9 = 233.
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            bytes += c;
        }
    }
    return bytes;
}

}

// For example, "h1=a+b&h2=%E9" gives field 1 "a b" and field 2 the Windows-1252 character of byte
// 233. The body is rejected by a pair without '=' (index -1), a bare "h=", an empty pair from "&&"
// or a trailing '&', a number outside 1 to 16, or a repeated number.
std::optional<QMap<int, QString>> DecodeServiceForm(const QByteArray &body)
{
    QMap<int, QString> fields;
    if (body.isEmpty())
        return std::nullopt;
    for (const QByteArray &pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        if (equals < 2 || pair[0] != 'h')
            return std::nullopt;
        bool ok = false;
        const int number = pair.mid(1, equals - 1).toInt(&ok);
        if (!ok || number < 1 || number > 16 || fields.contains(number))
            return std::nullopt;
        const auto value = percentDecode(QByteArrayView(pair).sliced(equals + 1));
        if (!value)
            return std::nullopt;
        // A fresh decoder for each value, so no decoder state carries over between fields.
        QStringDecoder decoder("windows-1252");
        fields.insert(number, decoder.decode(*value));
    }
    return fields;
}

QByteArray EncodeReplyText(const QString &text)
{
    QStringEncoder encoder("windows-1252");
    return encoder.encode(text);
}
