/*
 * Builds the export file line by line. Each value goes through field, which puts an apostrophe
 * before a formula-like start and then quotes the value if it holds ";", a quote or a line break.
 * line joins the fields with ";", and encode ends each line with CR LF and picks Windows-1252 or
 * UTF-8 with a byte order mark. write reads every row through ListedRows in fieldNames order and
 * saves with QSaveFile, so the old file is replaced only when commit succeeds. unguarded and
 * isOwnHeader let a reader recognise such a file and undo the guard.
 */
#include "csv_export.h"

#include "listed_rows.h"
#include "translator.h"
#include "win1252.h"

#include <QSaveFile>

const QStringList &CsvExport::fieldNames()
{
    // The order of these names is the column order of both the header and every row.
    static const QStringList names = { QStringLiteral("Name"), QStringLiteral("Group"),
        QStringLiteral("PhoneMobile"), QStringLiteral("countryPrefix"), QStringLiteral("countryName") };
    return names;
}

namespace {

// "+351 912 000 001": a number, which a spreadsheet reads as a number or as text, never as a
// formula.
bool isDiallingNumber(QStringView text)
{
    // It needs a leading "+" and at least one more character, all digits or blanks: "+351 912"
    // passes, "+1-2" and "+" do not.
    if (text.size() < 2 || text.front() != u'+')
        return false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (!text[i].isDigit() && text[i] != u' ')
            return false;
    }
    return true;
}

bool startsLikeFormula(QStringView text)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    return (first == u'=' || first == u'@' || first == u'+' || first == u'-' || first == u'\t'
               || first == u'\r')
        && !isDiallingNumber(text);
}

// Also a text whose apostrophes stand before a formula's start, so that reading an apostrophe
// back off our own file gives exactly the text written.
bool needsGuard(QStringView text)
{
    // Apostrophes are skipped first, so "'=1" also gets a guard and is written "''=1"; unguarded
    // strips one apostrophe and gives back "'=1".
    qsizetype apostrophes = 0;
    while (apostrophes < text.size() && text[apostrophes] == u'\'')
        ++apostrophes;
    return startsLikeFormula(text.sliced(apostrophes));
}

} // namespace

bool CsvExport::isOwnHeader(const QStringList &names)
{
    static const QStringList portuguese = { QStringLiteral("Nome"), QStringLiteral("Grupo"),
        QStringLiteral("Telemóvel"), QStringLiteral("Indicativo"), QStringLiteral("País") };
    return names == fieldNames() || names == portuguese;
}

QString CsvExport::unguarded(const QString &written)
{
    // The first apostrophe is dropped only when the rest would itself have been guarded, so a text
    // written as "'abc" stays as it is.
    return written.startsWith(u'\'') && needsGuard(QStringView(written).sliced(1)) ? written.sliced(1)
                                                                                  : written;
}

QString CsvExport::field(const QString &text)
{
    // The guard comes before quoting, so the apostrophe lands inside the quotes.
    const QString guarded = needsGuard(text) ? u'\'' + text : text;
    if (!guarded.contains(u';') && !guarded.contains(u'"') && !guarded.contains(u'\n')
        && !guarded.contains(u'\r'))
        return guarded;
    return u'"' + QString(guarded).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

QString CsvExport::line(const QStringList &fields)
{
    QStringList written;
    written.reserve(fields.size());
    for (const QString &text : fields)
        written << field(text);
    return written.join(QLatin1Char(';'));
}

QByteArray CsvExport::encode(const QStringList &lines)
{
    // Every line ends with CR LF, the last one included; an empty list gives an empty text.
    const QString text
        = lines.join(QStringLiteral("\r\n")) + (lines.isEmpty() ? QString() : QStringLiteral("\r\n"));
    const QByteArray narrow = Win1252::encode(text);
    // When decoding the narrow bytes gives back the same text, no character was lost.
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
    // A failed open, a short write or a failed commit reports the file's error string; without
    // commit, QSaveFile leaves the existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
