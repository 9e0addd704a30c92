#include "csv_export.h"

#include "listed_rows.h"
#include "translator.h"
#include "win1252.h"

#include <QSaveFile>

const QStringList &CsvExport::fieldNames()
{
    static const QStringList names = { QStringLiteral("Name"), QStringLiteral("Group"),
        QStringLiteral("PhoneMobile"), QStringLiteral("countryPrefix"), QStringLiteral("countryName") };
    return names;
}

QString CsvExport::line(const QStringList &fields)
{
    QStringList cleaned;
    cleaned.reserve(fields.size());
    for (const QString &field : fields)
        cleaned << QString(field).replace(QLatin1Char(';'), QLatin1Char(','));
    return cleaned.join(QLatin1Char(';'));
}

QByteArray CsvExport::encode(const QStringList &lines)
{
    const QString text
        = lines.join(QStringLiteral("\r\n")) + (lines.isEmpty() ? QString() : QStringLiteral("\r\n"));
    const QByteArray narrow = Win1252::encode(text);
    if (Win1252::decode(narrow) == text)
        return narrow;
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool CsvExport::write(ContactStore &store, const QString &path, QString *error)
{
    QStringList header;
    for (const QString &name : fieldNames())
        header << Translate(name);
    QStringList lines { line(header) };
    ListedRows rows(store);
    rows.forEach([&] {
        QStringList fields;
        for (const QString &name : fieldNames())
            fields << rows.text(name);
        lines << line(fields);
        return true;
    });
    const QByteArray bytes = encode(lines);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
