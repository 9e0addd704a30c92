#include "import_source.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <gtest/gtest.h>

// Workbooks made by several office programs and libraries (tests/fixtures/exchange/producers,
// made by make_corpus.sh) read cell by cell as the office suite shows them in its own CSV
// conversion kept beside each; every difference is listed here with its reason.

namespace {

QDir producers()
{
    return QDir(QStringLiteral(SENDALIX_EXCHANGE_FIXTURES "/producers"));
}

// Comma-separated fields with double quotes, as the office suite writes them.
std::vector<QStringList> readCsv(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    std::vector<QStringList> rows(1);
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"')
                field += c, ++i;
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            rows.back() << std::exchange(field, QString());
        } else if (c == u'\n') {
            rows.back() << std::exchange(field, QString());
            rows.emplace_back();
        } else if (c != u'\r') {
            field += c;
        }
    }
    if (!field.isEmpty() || !rows.back().isEmpty())
        rows.back() << field;
    else
        rows.pop_back();
    return rows;
}

QString cellName(size_t row, qsizetype column)
{
    return QString(QChar(char16_t(u'A' + column))) + QString::number(row + 1);
}

// "file sheet!cell: import | office" for each cell that reads otherwise than the office shows.
QStringList differences(
    const QString &file, const QString &sheet, const SheetTable &table, const std::vector<QStringList> &shown)
{
    QStringList found;
    const size_t rows = std::max(shown.size(), table.rows.size() + 1);
    for (size_t r = 0; r < rows; ++r) {
        const QStringList ours = r == 0 ? table.columnNames
            : r - 1 < table.rows.size() ? table.rows[r - 1]
                                        : QStringList();
        const QStringList office = r < shown.size() ? shown[r] : QStringList();
        for (qsizetype c = 0; c < std::max(ours.size(), office.size()); ++c) {
            if (ours.value(c) != office.value(c))
                found << QStringLiteral("%1 %2!%3: %4 | %5")
                             .arg(file, sheet, cellName(r, c), ours.value(c), office.value(c));
        }
    }
    return found;
}

} // namespace

TEST(ProducerCorpusTest, EveryCellReadsAsTheOfficeSuiteShowsIt)
{
    // Each known difference, and why it is right.
    const QSet<QString> listed = {
        // openpyxl saves formulas without their results; the office suite calculates them, the
        // import shows what the file stores.
        "openpyxl.xlsx Contactos!C2:  | José Águas",
        "openpyxl.xlsx Contactos!C3:  | Ana Silva",
        "openpyxl.xlsx Contactos!C4:  | 9",
        "openpyxl.xlsx Contactos!E2:  | +351912345678",
        "openpyxl.xlsx Contactos!E3:  | +351961000222",
        "openpyxl.xlsx Contactos!F4:  | -48654544",
        "openpyxl.xlsx Contactos!G4:  | FALSE",
        "openpyxl.xlsx Contactos!G6:  | TRUE",
        "openpyxl.xlsx Empresa!D3:  | 7.50",
        // The office suite shows an .xls boolean without a boolean format as 1 or 0; the import
        // shows TRUE or FALSE, as Excel does and as the same cell of an .xlsx or .ods reads.
        "gnumeric.xls Contactos!G2: TRUE | 1",
        "gnumeric.xls Contactos!G3: FALSE | 0",
        "gnumeric.xls Contactos!G4: FALSE | 0",
        "gnumeric.xls Contactos!G6: TRUE | 1",
    };
    // Each sheet refused, and why.
    const QHash<QString, ReadFailure> refused = {
        // The office suite's own .xls stores 0 in place of the results of its shared text
        // formulas, and calculates them again when it opens the file.
        { "libreoffice.xls Contactos", ReadFailure::FormulaResultsMissing },
    };
    const QStringList books = producers().entryList({ "*.xlsx", "*.ods", "*.xls" }, QDir::Files, QDir::Name);
    ASSERT_GE(books.size(), 8);
    QStringList found;
    for (const QString &book : books) {
        ImportSource source = ImportSource::open(producers().filePath(book));
        ASSERT_EQ(source.failure, ReadFailure::None) << qPrintable(book);
        ASSERT_TRUE(source.isWorkbook()) << qPrintable(book);
        const QStringList sheets = source.workbook->sheetNames();
        EXPECT_EQ(sheets, QStringList({ "Contactos", "Empresa" })) << qPrintable(book);
        for (int i = 0; i < sheets.size(); ++i) {
            SheetTable table;
            const QString name = book + u' ' + sheets.at(i);
            ASSERT_EQ(source.workbook->readSheet(i, table), refused.value(name, ReadFailure::None))
                << qPrintable(name);
            if (refused.contains(name))
                continue;
            const std::vector<QStringList> shown
                = readCsv(producers().filePath(QStringLiteral("%1.%2.csv").arg(book, sheets.at(i))));
            ASSERT_FALSE(shown.empty()) << qPrintable(book);
            found << differences(book, sheets.at(i), table, shown);
        }
    }
    const QSet<QString> unlisted = QSet<QString>(found.cbegin(), found.cend()) - listed;
    const QSet<QString> gone = listed - QSet<QString>(found.cbegin(), found.cend());
    EXPECT_TRUE(unlisted.isEmpty()) << qPrintable(
        QStringList(unlisted.cbegin(), unlisted.cend()).join(u'\n'));
    EXPECT_TRUE(gone.isEmpty()) << qPrintable(QStringList(gone.cbegin(), gone.cend()).join(u'\n'));
}
