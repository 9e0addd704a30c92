#include "workbook_export.h"

#include "listed_rows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <xlsxwriter.h>

namespace {

QString xlsxError(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

// Writes the workbook to path; an empty text on success, otherwise the reason.
QString writeWorkbook(ContactStore &store, const QVector<WorkbookExport::Column> &columns,
    const QString &sheetName, const QString &path)
{
    const QByteArray fileName = QFile::encodeName(path);
    lxw_workbook *workbook = workbook_new(fileName.constData());
    if (!workbook)
        return QStringLiteral("the workbook could not be created");
    const QByteArray sheet = sheetName.toUtf8();
    lxw_worksheet *worksheet = workbook_add_worksheet(workbook, sheet.constData());
    if (!worksheet)
        worksheet = workbook_add_worksheet(workbook, nullptr);
    lxw_error failure = LXW_NO_ERROR;
    const auto put = [&](lxw_row_t row, int column, const QString &text) {
        if (failure == LXW_NO_ERROR && !text.isEmpty())
            failure = worksheet_write_string(
                worksheet, row, lxw_col_t(column), text.toUtf8().constData(), nullptr);
    };
    for (int column = 0; column < columns.size(); ++column)
        put(0, column, columns.at(column).title);
    ListedRows rows(store);
    lxw_row_t row = 0;
    rows.forEach([&] {
        ++row;
        for (int column = 0; column < columns.size(); ++column)
            put(row, column, rows.text(columns.at(column).field));
        return failure == LXW_NO_ERROR;
    });
    const lxw_error closed = workbook_close(workbook);
    if (failure != LXW_NO_ERROR)
        return xlsxError(failure);
    if (closed != LXW_NO_ERROR)
        return xlsxError(closed);
    return {};
}

} // namespace

bool WorkbookExport::write(ContactStore &store, const QVector<Column> &columns, const QString &sheetName,
    const QString &path, QString *error)
{
    // Written beside the target first, so a failure leaves any earlier file as it was.
    QTemporaryFile partial(QFileInfo(path).absoluteDir().filePath(QStringLiteral(".export-XXXXXX.xlsx")));
    if (!partial.open()) {
        if (error)
            *error = partial.errorString();
        return false;
    }
    partial.close();
    QString reason = writeWorkbook(store, columns, sheetName, partial.fileName());
    if (reason.isEmpty()) {
        QFile::remove(path);
        if (partial.rename(path))
            partial.setAutoRemove(false);
        else
            reason = partial.errorString();
    }
    if (error)
        *error = reason;
    return reason.isEmpty();
}
