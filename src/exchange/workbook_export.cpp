/*
 * Exports the listed rows as an .xlsx file in two stages. writeWorkbook has the workbook library
 * build the whole file at a temporary path beside the target: a title row, then one row per listed
 * contact. write then copies that file into a QSaveFile, so the target path is replaced only by a
 * complete copy. Each failure along the way becomes the reason text handed back.
 */
#include "workbook_export.h"

#include "listed_rows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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
    // The C library takes a file name in local 8-bit encoding, which encodeName gives.
    const QByteArray fileName = QFile::encodeName(path);
    lxw_workbook *workbook = workbook_new(fileName.constData());
    if (!workbook)
        return QStringLiteral("the workbook could not be created");
    const QByteArray sheet = sheetName.toUtf8();
    // When the library refuses the sheet name, a null name lets it choose its own instead.
    lxw_worksheet *worksheet = workbook_add_worksheet(workbook, sheet.constData());
    if (!worksheet)
        worksheet = workbook_add_worksheet(workbook, nullptr);
    lxw_error failure = LXW_NO_ERROR;
    // Once a write has failed, every later cell is skipped so the first error is kept; an empty
    // text leaves its cell blank.
    const auto put = [&](lxw_row_t row, int column, const QString &text) {
        if (failure == LXW_NO_ERROR && !text.isEmpty())
            failure = worksheet_write_string(
                worksheet, row, lxw_col_t(column), text.toUtf8().constData(), nullptr);
    };
    // The titles take row 0, so the first contact lands on row 1.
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
    // Closed even after a cell failure; a cell failure is reported ahead of a failure to close.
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
    // The workbook library writes a file of its own; it is copied into place through a save
    // file, so a failure leaves any earlier file as it was and a new file gets the user's
    // usual permissions, not a temporary file's.
    QTemporaryFile partial(QFileInfo(path).absoluteDir().filePath(QStringLiteral(".export-XXXXXX.xlsx")));
    QSaveFile target(path);
    QString reason;
    // The temporary file is opened only to reserve a unique name, then closed so the library can
    // write to that path itself.
    if (!partial.open())
        reason = partial.errorString();
    else {
        partial.close();
        reason = writeWorkbook(store, columns, sheetName, partial.fileName());
    }
    // Reopened to read what the library wrote; the reason is taken from whichever of the two opens
    // failed.
    if (reason.isEmpty() && (!partial.open() || !target.open(QIODevice::WriteOnly)))
        reason = partial.isOpen() ? target.errorString() : partial.errorString();
    // Copied 64 KiB at a time; an empty read before the end counts as a read failure.
    while (reason.isEmpty() && !partial.atEnd()) {
        const QByteArray chunk = partial.read(1 << 16);
        if (chunk.isEmpty() || target.write(chunk) != chunk.size())
            reason = chunk.isEmpty() ? partial.errorString() : target.errorString();
    }
    if (reason.isEmpty() && !target.commit())
        reason = target.errorString();
    // Empty on success, so a caller can show error without checking the result first.
    if (error)
        *error = reason;
    return reason.isEmpty();
}
