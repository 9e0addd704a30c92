#include "csv_codec.h"

#include "text_helpers.h"

namespace CsvCodec {

QStringList splitSemicolonLine(const QString &line)
{
    static const QString separator = QStringLiteral(";");
    QStringList fields;
    QString rest = line;
    while (!rest.isEmpty())
        fields << SplitFirst(rest, separator);
    return fields;
}

std::vector<QStringList> parseQuoted(const QString &text, QChar separator)
{
    std::vector<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    const auto endRecord = [&] {
        if (fieldStarted || !record.isEmpty()) {
            record << field;
            records.push_back(std::move(record));
        }
        record = {};
        field.clear();
        fieldStarted = false;
    };
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c != u'"') {
                field += c;
            } else if (i + 1 < size && text.at(i + 1) == u'"') {
                field += c;
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == u'"') {
            quoted = true;
            fieldStarted = true;
        } else if (c == separator) {
            record << field;
            field.clear();
            fieldStarted = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
                ++i;
            endRecord();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    endRecord();
    return records;
}

QChar headerSeparator(const QString &text)
{
    bool quoted = false;
    bool comma = false;
    bool tab = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\r' || c == u'\n')
            break;
        else if (c == u';')
            return c;
        else if (c == u',')
            comma = true;
        else if (c == u'\t')
            tab = true;
    }
    if (comma)
        return u',';
    if (tab)
        return u'\t';
    return {};
}

} // namespace CsvCodec
