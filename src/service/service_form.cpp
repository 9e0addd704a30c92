/*
 * Builds the URL-encoded bodies of service requests. EncodeFormValue turns text into Windows-1252
 * bytes and percent-escapes every byte outside the unreserved set. appendField joins "hN=value"
 * pairs with "&". BuildServiceForm writes fields 1 to 16 in ascending order and skips empty ones,
 * while BuildRealtimeForm writes its four fields whatever they hold.
 */
#include "service_form.h"

#include "win1252.h"

namespace {

bool isUnreserved(char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
        || byte == '-' || byte == '_' || byte == '.' || byte == '~';
}

void appendField(QByteArray &body, int number, const QString &text)
{
    // The first field gets no leading "&"; every later one is separated from the field before it.
    if (!body.isEmpty())
        body += '&';
    body += 'h' + QByteArray::number(number) + '=' + EncodeFormValue(text);
}

}

QByteArray EncodeFormValue(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray encoded;
    for (const char byte : Win1252::encode(text)) {
        if (isUnreserved(byte)) {
            encoded += byte;
        } else {
            // The cast keeps bytes above 0x7F from going negative before the shift and mask, so
            // byte 0xE9 indexes hex[14] and hex[9] and becomes "%E9".
            const auto value = static_cast<unsigned char>(byte);
            encoded += '%';
            encoded += hex[value >> 4];
            encoded += hex[value & 0x0F];
        }
    }
    return encoded;
}

QByteArray BuildServiceForm(const QString &operation, const ServiceArgs &args, const QString &language)
{
    QByteArray body;
    for (int number = 1; number <= 16; ++number) {
        QString text = number == 1 ? operation : args.value(number);
        // An empty field 4 still becomes "@" plus the language, so h4 is never left out; "a@b" is
        // sent unchanged.
        if (number == 4 && !text.contains(u'@'))
            text += u'@' + language;
        if (!text.isEmpty())
            appendField(body, number, text);
    }
    return body;
}

QByteArray BuildRealtimeForm(const QString &user, const QString &password, const QString &language)
{
    QByteArray body;
    appendField(body, 1, QStringLiteral("REALTIME"));
    appendField(body, 2, user);
    appendField(body, 3, password);
    appendField(body, 4, QStringLiteral("HTML@") + language);
    return body;
}
