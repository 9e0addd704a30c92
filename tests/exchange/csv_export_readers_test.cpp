/*
 * Exports a small contact list to CSV and reads the file back with outside readers. Python's csv
 * module reads it directly, and reads it again after LibreOffice has opened it and written it back
 * out. Both reads must give the list's rows under the header. Each helper runs its tool as a child
 * process with a two-minute limit and reports why the tool failed through a QString out-parameter,
 * which the test prints beside its checks.
 */
#include "contact_store.h"
#include "csv_export.h"
#include "fixed_clock.h"
#include "scripted_dialogs.h"
#include "temp_app_folder.h"
#include "qt_printers.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using Rows = std::vector<QStringList>;

// Python's csv module reads a file into rows, printed as JSON. "auto" follows the byte order
// mark as our files do; LibreOffice writes UTF-8 without one.
const char *pythonReader = R"(
import csv, json, sys
data = open(sys.argv[1], 'rb').read()
if sys.argv[2] == 'auto':
    text = data[3:].decode('utf-8') if data.startswith(b'\xef\xbb\xbf') else data.decode('cp1252')
else:
    text = data.decode('utf-8')
import io
print(json.dumps(list(csv.reader(io.StringIO(text, newline=''), delimiter=';'))))
)";

// Two minutes, the limit applied to each child process.
constexpr int toolTimeoutMs = 120'000;

// Empty with the reason in failure when the tool cannot read the file.
Rows readWithPython(const QString &path, const char *encoding, QString &failure)
{
    QProcess python;
    // The script takes the path and the encoding word from its arguments after -c. It prints one
    // JSON array of rows, each row an array of strings.
    python.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"), QString::fromLatin1(pythonReader), path, QString::fromLatin1(encoding) });
    // A timeout or a non-zero exit sets failure to the tool's error output and returns no rows.
    if (!python.waitForFinished(toolTimeoutMs) || python.exitCode() != 0) {
        failure = QStringLiteral("python3 failed: ") + QString::fromUtf8(python.readAllStandardError());
        python.kill();
        return {};
    }
    Rows rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue &field : row.toArray())
            fields << field.toString();
        rows.push_back(fields);
    }
    return rows;
}

// LibreOffice opens the file as a ";" CSV in UTF-8, numbers kept as text as a user imports
// phone numbers, and writes it again as CSV; empty when it cannot.
QString convertWithLibreOffice(const QString &path, const QTemporaryDir &work, QString &failure)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        failure = QStringLiteral("LibreOffice's soffice is not installed: install libreoffice-calc-nogui "
                                 "(scripts/setup-deps installs it)");
        return {};
    }
    QProcess office;
    office.start(soffice,
        { QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(work.filePath("profile")).toString(),
            QStringLiteral("--headless"), QStringLiteral("--norestore"),
            QStringLiteral("--infilter=CSV:59,34,76,1,1/1/2/1/3/2/4/2/5/1"), QStringLiteral("--convert-to"),
            QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76,1"), QStringLiteral("--outdir"),
            work.filePath("converted"), path });
    // On timeout the process is killed and waited for before the failure is reported.
    if (!office.waitForFinished(toolTimeoutMs)) {
        office.kill();
        office.waitForFinished();
        failure = QStringLiteral("soffice took longer than two minutes");
        return {};
    }
    // The converted file keeps the input's file name inside work/converted. When it is missing,
    // failure says so, but the path is still returned.
    const QString converted = QDir(work.filePath("converted")).filePath(QFileInfo(path).fileName());
    if (!QFileInfo::exists(converted))
        failure = QStringLiteral("soffice wrote nothing: ") + QString::fromUtf8(office.readAllStandardError());
    return converted;
}

} // namespace

// Names a user can type, a formula, and numbers a spreadsheet must leave as they are.
TEST(CsvExportReadersTest, PythonAndLibreOfficeReadTheSameRowsAsTheList)
{
    TempAppFolder folder;
    ScriptedDialogs dialogs;
    FixedClock clock { QDateTime(QDate(2026, 5, 1), QTime(10, 0)) };
    ContactStore store;
    store.OpenContactTables();
    store.BuildMembershipCache();
    store.BuildContactCache();
    // The cases cover a separator inside a name, an embedded line break, quotes, a separator
    // inside a group, a formula, and numbers with and without "+" and spaces.
    const Rows contacts = {
        { "Smith; John", "GROUP:\\Family", "912000001", "351", "Portugal" },
        { "Ana\nMaria", "GROUP:\\Family", "+351 912 000 002", "+351", "Portugal" },
        { "say \"hi\"", "GROUP:\\Work; old", "0044770090012", "44", "United Kingdom" },
        { "=1+1", "", "+351912000003", "351", "Portugal" },
        { "Łukasz Żak", "GROUP:\\Friends", "-5", "48", "Poland" },
    };
    for (const QStringList &c : contacts)
        ASSERT_TRUE(store.AppendContact({ c[0], c[2], c[3], c[4] }, c[1]));
    store.RefreshContactStore();
    store.RefreshList();
    const QString path = folder.filePath("contacts.csv");
    ASSERT_TRUE(CsvExport::write(store, path, nullptr));

    Rows expected = { { "Name", "Group", "PhoneMobile", "countryPrefix", "countryName" } };
    for (const QStringList &c : contacts)
        expected.push_back(c);
    // expected[0] is the header, so rows 4 and 5 are the formula name and the number "-5", both
    // written with a leading apostrophe. "+351 912 000 002" and "+351912000003" keep their "+".
    expected[4][0] = "'=1+1"; // neutralised, not evaluated
    expected[5][2] = "'-5";

    QString failure;
    EXPECT_EQ(readWithPython(path, "auto", failure), expected) << failure.toStdString();

    QTemporaryDir work;
    const QString converted = convertWithLibreOffice(path, work, failure);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    // The converted file is read as UTF-8, with no byte order mark check.
    EXPECT_EQ(readWithPython(converted, "utf-8", failure), expected) << failure.toStdString();
}
