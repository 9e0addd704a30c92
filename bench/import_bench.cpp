#include "bench_data.h"
#include "contact_store.h"
#include "dialogs.h"
#include "form_import_export_from_excel.h"
#include "import_source.h"
#include "list_page.h"
#include "win1252.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <sys/resource.h>
#include <xlsxwriter.h>

namespace {

// Shows nothing; keeps the last message so the count can be checked.
class SilentDialogs final : public Dialogs {
public:
    void message(const QString &text, Kind) override { last = text; }
    bool askYesNo(const QString &) override { return true; }
    std::optional<QString> inputText(const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString chooseOpenFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseSaveFile(const QString &, const QString &, const QString &) override { return {}; }
    void closeAll() override { }
    QString last;
};

const char *const names[]
    = { "José", "Águas", "Conceição", "João", "Inês", "Luís", "Ângela", "Sofia", "Tiago", "Rita" };

QString writeImportFile(int rows)
{
    QStringList lines { QStringLiteral("Nome;Telemovel") };
    lines.reserve(rows + 1);
    for (int i = 0; i < rows; ++i)
        lines << QStringLiteral("%1 %2 %3;%4")
                     .arg(QString::fromUtf8(names[i % 10]), QString::fromUtf8(names[(i / 10) % 10]))
                     .arg(i)
                     .arg(910000000 + i);
    const QString path = QDir::current().filePath(QStringLiteral("contacts.csv"));
    Win1252::writeLines(path, lines);
    return path;
}

// A comma file as address books export it: a header, quoted names holding commas, numbers,
// written in pieces so that making it costs no memory.
QString writeCsvFile(const QString &name, qint64 rows)
{
    const QString path = QDir::current().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray piece = "Name,Mobile Phone,Notes\r\n";
    for (qint64 i = 0; i < rows; ++i) {
        piece += "\"" + QByteArray(names[i % 10]) + ", " + QByteArray(names[(i / 10) % 10]) + " "
            + QByteArray::number(i) + "\"," + QByteArray::number(910000000 + i % 90000000) + ",\r\n";
        if (piece.size() > (1 << 20)) {
            file.write(piece);
            piece.clear();
        }
    }
    file.write(piece);
    return path;
}

// The memory of this process in MB: its resident size now, or the most it reached since the
// last reset of that mark.
double memoryMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').front().toDouble() / 1024;
    }
    return 0;
}

void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Heap freed back to the system, so the resident size is what is kept.
double keptMb()
{
    malloc_trim(0);
    return memoryMb("VmRSS:");
}

// Processor seconds used by this process, or by its finished children.
double cpuSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

// The sqlite3 tool's own import of the same file into a two-column table.
Timing sqliteImport(const QString &path)
{
    const QString database = QDir::current().filePath(QStringLiteral("reference.db"));
    QFile::remove(database);
    QProcess sqlite;
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    sqlite.start(QStringLiteral("sqlite3"), { database });
    sqlite.write(QStringLiteral("CREATE TABLE t(a TEXT, b TEXT);\n.separator ;\n.import --skip 1 %1 t\n")
                     .arg(path)
                     .toUtf8());
    sqlite.closeWriteChannel();
    if (!sqlite.waitForFinished(120000) || sqlite.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 failed: %s\n", sqlite.readAllStandardError().constData());
        return {};
    }
    return { timer.nsecsElapsed() / 1e9, cpuSeconds(RUSAGE_CHILDREN) - cpuBefore };
}

// As a user does it: open the file, map the second column to the mobile number, import.
void importAsUser(TFormImportExportFromExcel &window, const QString &path)
{
    window.ImportFromFile(path);
    window.mappingList()->selectRow(1);
    window.findChild<QComboBox *>(QStringLiteral("ComboBoxFieldsContactManager"))
        ->setEditText(QStringLiteral("Mobile Phone"));
    window.findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
}

// The memory a 1,000,000-row comma file takes to read and import, against what the contact
// tables keep afterwards; and how soon a 250 MB file shows its first rows for mapping.
void RunStreamingBench(ListPage &list, SilentDialogs &dialogs)
{
    constexpr qint64 millionRows = 1'000'000;
    const QString million = writeCsvFile(QStringLiteral("million.csv"), millionRows);
    ContactStore &store = list.store();
    const double before = keptMb();
    resetPeakMemory();
    {
        TFormImportExportFromExcel window;
        window.setContactList(&store, list.findChild<QTableView *>(QStringLiteral("DBGridListaFotos")));
        importAsUser(window, million);
    }
    const double peak = memoryMb("VmHWM:") - before;
    const double kept = keptMb() - before;
    if (!dialogs.last.startsWith(QStringLiteral("Number of contacts imported: %1\n").arg(millionRows)))
        std::fprintf(stderr, "unexpected result: %s\n", qPrintable(dialogs.last));
    QFile::remove(million);
    Report("import.csv_1m_tables_mb", kept, "MB");
    Report("import.csv_1m_peak_mb", peak, "MB");
    Report("import.csv_1m_peak_ratio", kept > 0 ? peak / kept : 0, "x");

    // 6,870,000 rows of about 36 bytes: 250 MB.
    const QString large = writeCsvFile(QStringLiteral("large.csv"), 6'870'000);
    Report("import.csv_large_mb", double(QFileInfo(large).size()) / 1e6, "MB");
    TFormImportExportFromExcel window;
    window.setContactList(&store, list.findChild<QTableView *>(QStringLiteral("DBGridListaFotos")));
    const double firstRows = SecondsOf([&] { window.ImportFromFile(large); });
    const auto *grid = window.findChild<QTableView *>(QStringLiteral("StringGrid1"));
    if (!window.isVisible() || !grid || grid->model()->rowCount() == 0)
        std::fprintf(stderr, "the large file showed no rows\n");
    Report("import.first_rows_s", firstRows, "s");
    window.hide();
    QFile::remove(large);
}

// A workbook as spreadsheet programs save a contact list: a header, then names, a mobile number
// under a leading-zero format, a country, a note and a date in each row.
QString writeWorkbook(const QString &name, int rows)
{
    const QString path = QDir::current().filePath(name);
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Contactos");
    lxw_format *zeros = workbook_add_format(book);
    format_set_num_format(zeros, "0000000000");
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "dd/mm/yyyy");
    const char *const header[] = { "Nome", "Telemovel", "Pais", "Notas", "Desde" };
    for (lxw_col_t column = 0; column < 5; ++column)
        worksheet_write_string(sheet, 0, column, header[column], nullptr);
    for (int i = 0; i < rows; ++i) {
        const lxw_row_t row = lxw_row_t(i) + 1;
        const QByteArray contact = QByteArray(names[i % 10]) + ' ' + names[(i / 10) % 10] + ' ' + QByteArray::number(i);
        worksheet_write_string(sheet, row, 0, contact.constData(), nullptr);
        worksheet_write_number(sheet, row, 1, 910000000 + i, zeros);
        worksheet_write_string(sheet, row, 2, "Portugal", nullptr);
        worksheet_write_string(sheet, row, 3, i % 2 ? "cliente" : "fornecedor", nullptr);
        worksheet_write_number(sheet, row, 4, 40000 + i % 5000, date);
    }
    return workbook_close(book) == LXW_NO_ERROR ? path : QString();
}

// The time and memory of reading a workbook of a million cells for import, as the window reads
// its sheet.
void RunWorkbookBench()
{
    constexpr int rows = 200'000;
    const QString path = writeWorkbook(QStringLiteral("million_cells.xlsx"), rows);
    Report("import.xlsx_1m_cells_file_mb", double(QFileInfo(path).size()) / 1e6, "MB");
    const double before = keptMb();
    resetPeakMemory();
    SheetTable table;
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const double seconds = SecondsOf([&] {
        ImportSource source = ImportSource::open(path);
        if (source.isWorkbook() && source.workbook->readSheet(0, table) != ReadFailure::None)
            table = {};
    });
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    const double peak = memoryMb("VmHWM:") - before;
    if (table.rows.size() != size_t(rows) || table.rows.front().value(1) != QStringLiteral("0910000000"))
        std::fprintf(stderr, "the workbook read %zu rows\n", table.rows.size());
    const double kept = keptMb() - before;
    QFile::remove(path);
    Report("import.xlsx_1m_cells_read_s", cpu, "s");
    Report("import.xlsx_1m_cells_read_wall_s", seconds, "s");
    Report("import.xlsx_1m_cells_peak_mb", peak, "MB");
    Report("import.xlsx_1m_cells_table_mb", kept, "MB");
}

} // namespace

void RunImportBench()
{
    constexpr int rows = 100000;
    const QString path = writeImportFile(rows);
    SilentDialogs dialogs;
    Dialogs::install(&dialogs);

    ListPage list;
    ContactStore &store = list.store();
    store.OpenContactTables();
    store.BuildMembershipCache();
    store.BuildContactCache();
    list.FillGroupPicker();
    store.setLoadingAtStartup(false);
    list.RefreshList();
    TFormImportExportFromExcel window;
    window.setContactList(&store, list.findChild<QTableView *>(QStringLiteral("DBGridListaFotos")));

    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const double seconds = SecondsOf([&] { importAsUser(window, path); });
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    Dialogs::install(nullptr);
    if (!dialogs.last.startsWith(QStringLiteral("Number of contacts imported: %1\n").arg(rows)))
        std::fprintf(stderr, "unexpected result: %s\n", qPrintable(dialogs.last));
    const Timing reference = sqliteImport(path);
    // The machine is shared: processor time is the steady measure, wall time is shown beside it.
    Report("import.csv_100k_s", cpu, "s");
    Report("import.csv_100k_wall_s", seconds, "s");
    Report("import.sqlite3_import_100k_s", reference.cpu, "s");
    Report("import.sqlite3_import_100k_wall_s", reference.wall, "s");
    Report("import.ratio", reference.cpu > 0 ? cpu / reference.cpu : 0, "x");
    // BENCH_QUICK=1 leaves out the million-row and 250 MB runs when profiling the 100k import.
    if (qEnvironmentVariableIsSet("BENCH_QUICK"))
        return;
    Dialogs::install(&dialogs);
    RunStreamingBench(list, dialogs);
    Dialogs::install(nullptr);
    RunWorkbookBench();
}
