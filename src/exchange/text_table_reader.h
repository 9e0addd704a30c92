#pragma once

#include "phone_column_choice.h"
#include "read_failure.h"
#include "row_source.h"
#include "sheet_table.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringDecoder>
#include <memory>
#include <optional>

namespace CsvCodec {
class RecordReader;
}

// How a text file of contacts is read; the window lets the user correct each guess.
struct TextReadOptions {
    enum class Encoding { Detected, Utf8, Utf16, Windows1252, Latin1 };

    Encoding encoding = Encoding::Detected;
    // Null: found from the first lines.
    QChar separator;
    bool firstRowIsHeader = true;

    bool operator==(const TextReadOptions &) const = default;
};

// A text file of contacts, read as a stream: a few rows to show and map first, then every row
// while importing, holding no more than the record being read.
//
// The encoding is found from the start of the file: a byte order mark, UTF-16 by its zero
// bytes, UTF-8 when the bytes are valid (a later part that is not switches to Windows-1252),
// otherwise Windows-1252. Bytes that are not text (zero bytes, or many control characters)
// refuse the file. The separator is found from the first lines (see CsvCodec::sniffSeparator).
// A file our CSV export wrote gets back the fields its export guarded against formulas as they
// were (see CsvExport::unguarded). A header with numbers in column pairs gets the number taken
// for each row (see PhoneColumnChoice).
class TextTableReader final : public RowSource {
public:
    // Rows shown for mapping.
    static constexpr int previewRows = 200;
    static constexpr qsizetype chunkBytes = qsizetype(1) << 16;

    static TextTableReader ofFile(const QString &path);
    static TextTableReader ofBytes(const QByteArray &bytes);
    TextTableReader(TextTableReader &&) noexcept;
    TextTableReader &operator=(TextTableReader &&) noexcept;
    ~TextTableReader() override;

    // The file read; empty when reading bytes.
    const QString &path() const { return m_path; }
    const TextReadOptions &options() const { return m_options; }
    void setOptions(const TextReadOptions &options) { m_options = options; }

    // Starts from the top with the options: finds what they leave open and reads the header.
    ReadFailure start();
    // start(), then the column names (none without a header row) and the first previewRows rows.
    ReadFailure preview(SheetTable &table);

    // What the reading uses: the options' choices or what was found.
    TextReadOptions::Encoding encoding() const { return m_encoding; }
    QChar separator() const { return m_separator; }
    const QStringList &columnNames() const { return m_columnNames; }

    bool next(QStringList &row) override;
    // Rows next() gave since the last start().
    qint64 rowsRead() const { return m_rowsRead; }
    int percentDone() const override;
    bool failed() const override { return m_failure != ReadFailure::None; }
    ReadFailure failure() const { return m_failure; }

    // Lines (from 1) where a quote was never closed and the line was read as written.
    QList<qint64> unclosedQuoteLines() const;
    qint64 unclosedQuoteCount() const;

    // The whole text as a table (for small inputs).
    static ReadFailure read(const QByteArray &bytes, SheetTable &table);

private:
    TextTableReader() = default;
    bool readChunk();
    QString decodeChunk(const QByteArray &bytes, bool atEnd);
    static QString decodeWin1252(QByteArrayView bytes);

    QString m_path;
    QByteArray m_bytes;
    std::unique_ptr<QIODevice> m_device;
    qint64 m_size = 0;
    TextReadOptions m_options;
    TextReadOptions::Encoding m_encoding = TextReadOptions::Encoding::Utf8;
    bool m_bigEndian = false;
    // UTF-8 found from the start of the file: a later part that is not UTF-8 turns it to
    // Windows-1252.
    bool m_utf8MayFallBack = false;
    QByteArray m_carry;
    std::optional<QStringDecoder> m_decoder;
    QChar m_separator;
    std::unique_ptr<CsvCodec::RecordReader> m_records;
    QStringList m_columnNames;
    // The file is one our CSV export wrote.
    bool m_ownExport = false;
    std::optional<PhoneColumnChoice> m_phones;
    ReadFailure m_failure = ReadFailure::None;
    qint64 m_rowsRead = 0;
};
