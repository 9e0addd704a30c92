#pragma once

#include "read_failure.h"
#include "sheet_table.h"
#include "text_table_reader.h"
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
    // A text file is read as a stream: the reader, and the first rows it gave to show.
    std::unique_ptr<TextTableReader> textReader;
    SheetTable text;

    bool isWorkbook() const { return workbook != nullptr; }

    // Workbooks above this size are refused before they are read; text files have no limit.
    static constexpr qint64 maxBytes = qint64(256) * 1024 * 1024;

    static ImportSource open(const QString &path);
    // The whole file, within the size limit.
    static ReadFailure readBytes(const QString &path, QByteArray &bytes);
    static Kind kindOf(const QByteArray &bytes);
};
