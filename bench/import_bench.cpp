#include "bench_data.h"
#include "contact_store.h"
#include "dialogs.h"
#include "form_import_export_from_excel.h"
#include "list_page.h"
#include "win1252.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <cstdio>
#include <sys/resource.h>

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

    // As a user does it: open the file, map the second column to the mobile number, import.
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const double seconds = SecondsOf([&] {
        window.ImportFromFile(path);
        window.mappingList()->selectRow(1);
        window.findChild<QComboBox *>(QStringLiteral("ComboBoxFieldsContactManager"))
            ->setEditText(QStringLiteral("Mobile Phone"));
        window.findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    });
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    Dialogs::install(nullptr);
    if (dialogs.last != QStringLiteral("Number of contacts imported: %1").arg(rows))
        std::fprintf(stderr, "unexpected result: %s\n", qPrintable(dialogs.last));
    const Timing reference = sqliteImport(path);
    // The machine is shared: processor time is the steady measure, wall time is shown beside it.
    Report("import.csv_100k_s", cpu, "s");
    Report("import.csv_100k_wall_s", seconds, "s");
    Report("import.sqlite3_import_100k_s", reference.cpu, "s");
    Report("import.sqlite3_import_100k_wall_s", reference.wall, "s");
    Report("import.ratio", reference.cpu > 0 ? cpu / reference.cpu : 0, "x");
}
