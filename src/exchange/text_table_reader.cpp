#include "text_table_reader.h"

#include "csv_codec.h"
#include "win1252.h"

#include <QStringDecoder>

namespace {

QString decodeAs(QStringConverter::Encoding encoding, const QByteArray &bytes, bool *failed = nullptr)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (failed)
        *failed = decoder.hasError();
    return text;
}

} // namespace

namespace TextTableReader {

std::optional<QString> decode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodeAs(QStringConverter::Utf8, bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return decodeAs(QStringConverter::Utf16LE, bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return decodeAs(QStringConverter::Utf16BE, bytes.mid(2));
    if (bytes.contains('\0'))
        return std::nullopt;
    bool notUtf8 = false;
    QString text = decodeAs(QStringConverter::Utf8, bytes, &notUtf8);
    return notUtf8 ? Win1252::decode(bytes) : text;
}

ReadFailure read(const QByteArray &bytes, SheetTable &table)
{
    table = {};
    if (bytes.isEmpty())
        return ReadFailure::Empty;
    const std::optional<QString> decoded = decode(bytes);
    if (!decoded)
        return ReadFailure::NotText;
    const QString &text = *decoded;
    const QChar separator = CsvCodec::headerSeparator(text);
    if (separator.isNull() || separator == u';') {
        QStringList lines = Win1252::splitLines(text);
        if (lines.isEmpty())
            return ReadFailure::None;
        table.columnNames = CsvCodec::splitSemicolonLine(lines.first());
        table.rows.reserve(size_t(lines.size() - 1));
        for (qsizetype i = 1; i < lines.size(); ++i)
            table.rows.push_back(CsvCodec::splitSemicolonLine(lines.at(i)));
        return ReadFailure::None;
    }
    std::vector<QStringList> records = CsvCodec::parseQuoted(text, separator);
    if (records.empty())
        return ReadFailure::None;
    table.columnNames = std::move(records.front());
    table.rows.assign(std::make_move_iterator(records.begin() + 1), std::make_move_iterator(records.end()));
    return ReadFailure::None;
}

} // namespace TextTableReader
