/*
 * Cuts delimited text into records as it arrives. append adds text to one buffer, and parse reads
 * a single record from m_pos without changing any state. next either commits that record or, when
 * a quote proves unclosed, marks the quote as literal through m_literalFrom and parses the same
 * record again. Only append compacts the buffer, so the offsets parse returns hold until next uses
 * them. Line numbers come from the line breaks each committed record spans, which lets unclosed
 * quotes be reported by line. sniffSeparator runs one reader per candidate over a sample and keeps
 * the candidate whose field counts agree most.
 */
#include "csv_codec.h"

#include <algorithm>
#include <map>

namespace {

bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// Where an unquoted stretch of text ends: at the separator, a line end or the end of the text.
qsizetype stopOf(QStringView text, qsizetype from, QChar separator)
{
    const qsizetype size = text.size();
    while (from < size) {
        const QChar c = text[from];
        if (c == separator || isLineEnd(c))
            break;
        ++from;
    }
    return from;
}

// CR LF, lone LF and lone CR each end one line.
qint64 lineBreaksIn(QStringView text)
{
    qint64 count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A CR counts only when no LF follows it, so CR LF is one break: "a\r\nb\rc\n" gives 3.
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')))
            ++count;
    }
    return count;
}

// At most this many records per candidate are compared; only the first keptUnclosedLines line
// numbers are stored, while the count goes on.
constexpr int sniffedRecords = 20;
constexpr int keptUnclosedLines = 10;

} // namespace

namespace CsvCodec {

RecordReader::RecordReader(QChar separator)
    : m_separator(separator)
{
}

void RecordReader::append(QStringView text)
{
    compact();
    m_buffer += text;
}

void RecordReader::finish()
{
    m_finished = true;
}

void RecordReader::compact()
{
    // The consumed prefix is dropped only when it is at least 64 Ki characters and at least half
    // the buffer, so the cost of removal is spread out. With m_pos 70000 and a buffer of 100000 it
    // is removed; with a buffer of 200000 it waits.
    if (m_pos < (qsizetype(1) << 16) || m_pos < m_buffer.size() / 2)
        return;
    m_buffer.remove(0, m_pos);
    // m_literalFrom is an offset into the buffer, so it moves back with the removed prefix.
    if (m_literalFrom >= 0)
        m_literalFrom -= m_pos;
    m_pos = 0;
}

RecordReader::Parse RecordReader::parse(
    QStringList &fields, qsizetype &end, qsizetype &quoteAt, qint64 &lineBreaks) const
{
    quoteAt = -1;
    lineBreaks = 0;
    const QStringView text(m_buffer);
    const qsizetype size = text.size();
    // parse starts from m_pos and only reports end, so after NeedMore nothing has moved and the
    // whole record is parsed again from its start once more text arrives.
    qsizetype i = m_pos;
    qsizetype count = 0;
    bool lastQuoted = false;
    for (;;) {
        // count is the number of slots in use; slots left over from a longer earlier record are
        // cut off at the end.
        QString &field = emptyField(fields, count++);
        lastQuoted = false;
        // From m_literalFrom on, a quote at the start of a field is an ordinary character.
        if (i < size && text[i] == u'"' && (m_literalFrom < 0 || i < m_literalFrom)) {
            const qsizetype open = i++;
            for (;;) {
                const qsizetype close = text.indexOf(u'"', i);
                // A quote that is the last character of unfinished text may be the first half of a
                // doubled quote, so the decision waits for more text. With no closing quote at
                // all, the opening position goes back in quoteAt.
                if (close < 0 || (close + 1 >= size && !m_finished)) {
                    quoteAt = open;
                    return m_finished ? Parse::Unclosed : Parse::NeedMore;
                }
                append(field, text.mid(i, close - i));
                if (close + 1 < size && text[close + 1] == u'"') {
                    field += u'"';
                    i = close + 2;
                    continue;
                }
                i = close + 1;
                break;
            }
            // The breaks inside the quoted stretch keep m_line right and show whether the quote
            // closed on a later line.
            const qint64 breaks = lineBreaksIn(text.mid(open, i - open));
            if (i < size && text[i] != m_separator && !isLineEnd(text[i])) {
                // Text straight after a quote that closed lines later: that quote closed
                // another field, and the one opened here never was.
                if (breaks > 0) {
                    quoteAt = open;
                    return Parse::Unclosed;
                }
                // Text after a closing quote on the same line joins the field: "ab"cd; gives abcd.
                const qsizetype stop = stopOf(text, i, m_separator);
                append(field, text.mid(i, stop - i));
                i = stop;
            }
            lineBreaks += breaks;
            lastQuoted = true;
        } else {
            const qsizetype stop = stopOf(text, i, m_separator);
            append(field, text.mid(i, stop - i));
            i = stop;
        }
        // Text that ends without a line end completes the record only once finish was called.
        if (i >= size) {
            if (!m_finished)
                return Parse::NeedMore;
            break;
        }
        if (text[i] == m_separator) {
            ++i;
            continue;
        }
        if (text[i] == u'\r') {
            // A CR as the last character may be the first half of a CR LF.
            if (i + 1 >= size && !m_finished)
                return Parse::NeedMore;
            if (i + 1 < size && text[i + 1] == u'\n')
                ++i;
        }
        ++i;
        ++lineBreaks;
        break;
    }
    end = i;
    // A single empty unquoted field is an empty line and gives no fields. With ";" the empty last
    // field after a trailing separator is dropped as well: "a;b;" gives a and b, while "a,b," with
    // "," keeps three fields.
    if (!lastQuoted && fields[count - 1].isEmpty() && (count == 1 || m_separator == u';'))
        --count;
    fields.resize(count);
    return Parse::Complete;
}

// Most fields are one piece: written into the memory the field has when it fits, otherwise
// into one made to measure.
void RecordReader::append(QString &field, QStringView piece)
{
    const qsizetype size = field.size() + piece.size();
    // An empty field that is shared or too small is replaced by a copy of the piece, and a
    // non-empty one grows through +=. Otherwise the piece is copied into the capacity the field
    // already has, with no allocation.
    if (field.isEmpty() && (!field.isDetached() || field.capacity() < size)) {
        field = piece.toString();
        return;
    }
    if (!field.isDetached() || field.capacity() < size) {
        field += piece;
        return;
    }
    const qsizetype at = field.size();
    field.resize(size);
    std::copy(piece.begin(), piece.end(), field.begin() + at);
}

// The field at index of fields, empty: a text the caller no longer shares keeps its memory for
// the next record.
QString &RecordReader::emptyField(QStringList &fields, qsizetype index)
{
    if (index == fields.size())
        fields.emplaceBack();
    QString &field = fields[index];
    if (field.isDetached())
        field.resize(0);
    else
        field = QString();
    return field;
}

RecordReader::Result RecordReader::next(QStringList &fields)
{
    for (;;) {
        // End comes only once the buffer is used up and finish was called; a buffer that is
        // consumed but unfinished gives NeedMore from parse instead.
        if (m_pos >= m_buffer.size() && m_finished)
            return Result::End;
        qsizetype end = 0;
        qsizetype quoteAt = -1;
        qint64 lineBreaks = 0;
        const Parse parsed = parse(fields, end, quoteAt, lineBreaks);
        if (parsed == Parse::NeedMore) {
            // A record within recordLimit waits for more text. Past the limit, an open quote is
            // handled as unclosed and an unquoted record is TooLong.
            if (m_buffer.size() - m_pos <= recordLimit)
                return Result::NeedMore;
            if (quoteAt < 0)
                return Result::TooLong;
        }
        if (parsed != Parse::Complete) {
            // The quote's line is m_line plus the breaks between the record's start and the quote.
            const qint64 line = m_line + lineBreaksIn(QStringView(m_buffer).mid(m_pos, quoteAt - m_pos));
            if (m_unclosedLines.size() < keptUnclosedLines)
                m_unclosedLines << line;
            ++m_unclosedCount;
            // The loop parses the same record again from m_pos, now reading this quote and any
            // later one as text until a record completes.
            m_literalFrom = quoteAt;
            continue;
        }
        m_pos = end;
        m_line += lineBreaks;
        m_literalFrom = -1;
        // An empty line gives no record.
        if (!fields.isEmpty())
            return Result::Record;
    }
}

QChar sniffSeparator(QStringView sample, bool complete)
{
    static const QChar candidates[] = { u';', u',', u'\t', u'|' };
    QChar best = u';';
    double bestConsistency = 0;
    for (const QChar candidate : candidates) {
        RecordReader reader(candidate);
        reader.append(sample);
        if (complete)
            reader.finish();
        std::vector<qsizetype> counts;
        QStringList fields;
        // The loop stops at sniffedRecords or at anything other than a record, such as NeedMore at
        // the end of an incomplete sample.
        while (counts.size() < sniffedRecords && reader.next(fields) == RecordReader::Result::Record)
            counts.push_back(fields.size());
        if (counts.empty())
            continue;
        // The most frequent field count; among equals, the one met first.
        std::map<qsizetype, int> frequency;
        for (const qsizetype count : counts)
            ++frequency[count];
        // With counts 3, 3, 2, 2 the mode stays 3, because only a strictly higher frequency
        // replaces it.
        qsizetype mode = counts.front();
        for (const qsizetype count : counts) {
            if (frequency[count] > frequency[mode])
                mode = count;
        }
        // For example, 18 records of 20 with the mode's count give 0.9.
        const double consistency = double(frequency[mode]) / double(counts.size());
        // The first line (the column names) must be cut by it too.
        if (mode > 1 && counts.front() > 1 && consistency > bestConsistency) {
            best = candidate;
            bestConsistency = consistency;
        }
    }
    return best;
}

} // namespace CsvCodec
