#include "server_card_parts.h"

#include <QUrl>

namespace {

// Percent-encoding never writes "*", so it marks a structured name taken from the contact's name.
const QString ourName = QStringLiteral("*");

QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString decoded(const QString &text)
{
    return QUrl::fromPercentEncoding(text.toLatin1());
}

}

// "<structured name> <other numbers> <applied at> <contact name>", the first three
// percent-encoded so that none holds a blank or a line break.
QString ServerCardRecord::encode() const
{
    const QString name = parts.structuredName ? encoded(*parts.structuredName) : ourName;
    return name + u' ' + encoded(parts.otherNumbers.join(QStringLiteral("\r\n"))) + u' ' + encoded(appliedAt)
        + u' ' + contactName;
}

std::optional<ServerCardRecord> ServerCardRecord::decode(const QString &text)
{
    QStringList fields;
    qsizetype from = 0;
    for (int i = 0; i < 3; ++i) {
        const qsizetype blank = text.indexOf(u' ', from);
        if (blank < 0)
            return std::nullopt;
        fields << text.mid(from, blank - from);
        from = blank + 1;
    }
    ServerCardRecord record;
    if (fields[0] != ourName)
        record.parts.structuredName = decoded(fields[0]);
    const QString numbers = decoded(fields[1]);
    if (!numbers.isEmpty())
        record.parts.otherNumbers = numbers.split(QStringLiteral("\r\n"));
    record.appliedAt = decoded(fields[2]);
    record.contactName = text.mid(from);
    return record;
}
