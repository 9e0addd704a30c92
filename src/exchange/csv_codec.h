#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Reading delimited text: records cut at a separator, with RFC 4180 quoting.
namespace CsvCodec {

// Cuts text into records as it arrives. A quote opens a quoted field only at the start of a
// field; inside one, a doubled quote is a quote and separators and line breaks are text.
// Empty lines give no record. With ";" a separator at the end of a line adds no field, as the
// program's own files are written.
//
// A quote that is never closed would take the rest of the file into one field. Such a quote
// (one that reaches the end, runs past recordLimit characters, or closes across a line break
// with text straight after it) is read as an ordinary character instead, up to the end of its
// line, and the line is remembered.
class RecordReader {
public:
    enum class Result { Record, NeedMore, End, TooLong };

    static constexpr qsizetype recordLimit = qsizetype(1) << 20;

    explicit RecordReader(QChar separator);

    void append(QStringView text);
    // No more text follows.
    void finish();
    // The next record into fields; NeedMore when the text so far ends inside a record.
    Result next(QStringList &fields);

    // Lines (from 1) where a quote was found unclosed, the first few of them, and how many.
    const QList<qint64> &unclosedQuoteLines() const { return m_unclosedLines; }
    qint64 unclosedQuoteCount() const { return m_unclosedCount; }

private:
    enum class Parse { Complete, NeedMore, Unclosed };
    Parse parse(QStringList &fields, qsizetype &end, qsizetype &quoteAt, qint64 &lineBreaks) const;
    static QString &emptyField(QStringList &fields, qsizetype index);
    static void append(QString &field, QStringView piece);
    void compact();

    QChar m_separator;
    QString m_buffer;
    qsizetype m_pos = 0;
    bool m_finished = false;
    qint64 m_line = 1;
    // From here to the end of its line quotes are plain text; -1 when none.
    qsizetype m_literalFrom = -1;
    QList<qint64> m_unclosedLines;
    qint64 m_unclosedCount = 0;
};

// The separator of a sample of delimited text, found from its first records as a CSV sniffer
// does: the candidate (";", ",", tab, "|") that cuts the first record and most others into the
// same number of fields, more than one; ";" when none does (a single column). complete: the
// sample is the whole text.
QChar sniffSeparator(QStringView sample, bool complete);

}
