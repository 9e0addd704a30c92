#pragma once

#include "read_failure.h"
#include "sheet_table.h"
#include "workbook_reader.h"

#include <QString>
#include <memory>

// A file opened for import. Its content decides whether it is a workbook (.xls, .xlsx, .ods)
// or a text file, whatever its name says.
struct ImportSource {
    // OtherZip: a zip archive that is no workbook, or a damaged one.
    enum class Kind { Text, Xls, Xlsx, Ods, EncryptedWorkbook, OtherZip };

    ReadFailure failure = ReadFailure::None;
    std::unique_ptr<WorkbookReader> workbook; // set for a workbook
    SheetTable text; // filled for a text file

    bool isWorkbook() const { return workbook != nullptr; }

    // Files above this size are refused before they are read.
    static constexpr qint64 maxBytes = qint64(256) * 1024 * 1024;

    static ImportSource open(const QString &path);
    // The whole file, within the size limit.
    static ReadFailure readBytes(const QString &path, QByteArray &bytes);
    static Kind kindOf(const QByteArray &bytes);
};
