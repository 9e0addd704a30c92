/*
 * Reads a text table from a file or a byte array as a stream of records, decoding it chunk by
 * chunk. start opens the device and reads the first chunk. It settles the encoding and takes or
 * sniffs the separator, then reads the header row. next then pulls records from
 * CsvCodec::RecordReader, calling readChunk whenever more text is needed, so start must come
 * first. preview and read drive start and next for a bounded preview or a whole table.
 */
#include "text_table_reader.h"

#include "csv_codec.h"
#include "csv_export.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <array>

namespace {

using Encoding = TextReadOptions::Encoding;

const QByteArray utf8Mark("\xEF\xBB\xBF");
const QByteArray utf16LeMark("\xFF\xFE");
const QByteArray utf16BeMark("\xFE\xFF");

// UTF-16 without a byte order mark: most text is Latin, so every other byte is zero.
std::optional<bool> utf16BigEndian(const QByteArray &head)
{
    // At most the first 4096 bytes are counted, rounded down to even so that i + 1 stays in range.
    // Fewer than 8 bytes give no answer.
    const qsizetype size = std::min<qsizetype>(head.size(), 4096) & ~qsizetype(1);
    if (size < 8)
        return std::nullopt;
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < size; i += 2) {
        evenZeros += head[i] == '\0';
        oddZeros += head[i + 1] == '\0';
    }
    const qsizetype pairs = size / 2;
    // Little-endian when at least half the pairs have a zero odd byte and under one in twenty a
    // zero even byte. Example: 100 pairs like "A\0" give oddZeros 100 and evenZeros 0, so the
    // result is false.
    if (oddZeros * 2 >= pairs && evenZeros * 20 < pairs)
        return false;
    if (evenZeros * 2 >= pairs && oddZeros * 20 < pairs)
        return true;
    return std::nullopt;
}

bool validUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8);
    (void)decoder.decode(bytes);
    return !decoder.hasError();
}

// The length of bytes up to a UTF-8 sequence cut off at their end.
qsizetype completeUtf8Length(const QByteArray &bytes)
{
    const qsizetype size = bytes.size();
    // Steps back over up to three continuation bytes to a lead byte, then cuts before it if its
    // sequence needs more bytes than remain. Example: a tail E2 82 ends a three-byte lead two
    // bytes from the end, so two bytes are held back.
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = uchar(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        if (byte >= 0xC0) {
            const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            if (length > back)
                return size - back;
        }
        break;
    }
    return size;
}

// Text has line ends and tabs; binary data read as text is full of other control characters.
bool looksBinary(QStringView text)
{
    qsizetype controls = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Control means C0 except tab, LF, CR and FF, or 0x7F to 0x9F, or the replacement
        // character an invalid decoding leaves.
        const bool control = (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r' && u != u'\f')
            || (u >= 0x7F && u <= 0x9F) || u == QChar::ReplacementCharacter;
        controls += control;
    }
    // A few, such as an old end-of-file mark, are allowed.
    return controls >= 4 && controls * 50 > text.size();
}

// Windows-1252 is Latin-1 but for the bytes 0x80 to 0x9F: their characters, read once from the
// codec, mend a Latin-1 reading. Empty when the codec does not read the code page that way.
const std::optional<std::array<char16_t, 256>> &win1252Table()
{
    // Built once. A stateless decoder per byte keeps one byte's reading from affecting the next.
    // Any byte that decodes to other than one unit, or a byte outside 0x80–0x9F not mapped to
    // itself, leaves the table empty, and decoding then falls to the codec.
    static const std::optional<std::array<char16_t, 256>> table = []() -> std::optional<std::array<char16_t, 256>> {
        std::array<char16_t, 256> units {};
        for (int byte = 0; byte < 256; ++byte) {
            QStringDecoder decoder("windows-1252", QStringConverter::Flag::Stateless);
            const char one = char(byte);
            const QString decoded = decoder.decode(QByteArrayView(&one, 1));
            const bool latin1 = byte < 0x80 || byte >= 0xA0;
            if (decoded.size() != 1 || (latin1 && decoded.front().unicode() != byte))
                return std::nullopt;
            units[size_t(byte)] = decoded.front().unicode();
        }
        return units;
    }();
    return table;
}

} // namespace

TextTableReader TextTableReader::ofFile(const QString &path)
{
    TextTableReader reader;
    reader.m_path = path;
    return reader;
}

TextTableReader TextTableReader::ofBytes(const QByteArray &bytes)
{
    TextTableReader reader;
    reader.m_bytes = bytes;
    return reader;
}

TextTableReader::TextTableReader(TextTableReader &&) noexcept = default;
TextTableReader &TextTableReader::operator=(TextTableReader &&) noexcept = default;
TextTableReader::~TextTableReader() = default;

// Every piece of reading state is reset, so start can run again, as preview does for each new set
// of options.
ReadFailure TextTableReader::start()
{
    m_failure = ReadFailure::None;
    m_rowsRead = 0;
    m_columnNames.clear();
    m_carry.clear();
    m_decoder.reset();
    m_records.reset();
    // An empty path means the reader was made by ofBytes.
    if (m_path.isEmpty()) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(m_bytes);
        m_device = std::move(buffer);
    } else {
        const QFileInfo info(m_path);
        if (!info.exists() || info.isDir())
            return m_failure = ReadFailure::Missing;
        m_device = std::make_unique<QFile>(m_path);
    }
    if (!m_device->open(QIODevice::ReadOnly))
        return m_failure = ReadFailure::Unreadable;
    m_size = m_device->size();
    if (m_size == 0)
        return m_failure = ReadFailure::Empty;

    // The first chunk serves to detect the encoding and to sniff the separator; atEnd says whether
    // it held the whole file.
    QByteArray head = m_device->read(chunkBytes);
    if (head.isEmpty())
        return m_failure = ReadFailure::Unreadable;
    const bool atEnd = m_device->atEnd();
    m_encoding = m_options.encoding;
    m_utf8MayFallBack = false;
    m_bigEndian = false;
    // Detection order: UTF-8 mark, UTF-16 marks, any zero byte (UTF-16 by its zero pattern, else
    // NotText), valid UTF-8, then Windows-1252. A plain ASCII head reads as UTF-8 that may still
    // fall back.
    if (m_encoding == Encoding::Detected) {
        if (head.startsWith(utf8Mark)) {
            m_encoding = Encoding::Utf8;
        } else if (head.startsWith(utf16LeMark) || head.startsWith(utf16BeMark)) {
            m_encoding = Encoding::Utf16;
        } else if (head.contains('\0')) {
            // The optional is tested for an answer, not its value, so either byte order passes;
            // only a head with no clear zero pattern is NotText.
            if (!utf16BigEndian(head))
                return m_failure = ReadFailure::NotText;
            m_encoding = Encoding::Utf16;
        } else if (validUtf8(head)) {
            m_encoding = Encoding::Utf8;
            m_utf8MayFallBack = true;
        } else {
            m_encoding = Encoding::Windows1252;
        }
    }
    switch (m_encoding) {
    case Encoding::Detected:
    case Encoding::Utf8:
        if (head.startsWith(utf8Mark))
            head.remove(0, utf8Mark.size());
        // UTF-8 that may still fall back gets no stateful decoder; decodeChunk decodes it itself
        // with m_carry.
        if (!m_utf8MayFallBack)
            m_decoder.emplace(QStringConverter::Utf8);
        break;
    case Encoding::Utf16:
        // Without a mark, the zero pattern decides the byte order, and little-endian is the
        // default when it gives no answer.
        m_bigEndian = head.startsWith(utf16BeMark)
            || (!head.startsWith(utf16LeMark) && utf16BigEndian(head).value_or(false));
        if (head.startsWith(m_bigEndian ? utf16BeMark : utf16LeMark))
            head.remove(0, 2);
        m_decoder.emplace(m_bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
        break;
    case Encoding::Windows1252:
        // This decoder serves only when the Windows-1252 table is unavailable.
        m_decoder.emplace("windows-1252");
        break;
    case Encoding::Latin1:
        m_decoder.emplace(QStringConverter::Latin1);
        break;
    }
    const QString headText = decodeChunk(head, atEnd);
    // An encoding the user chose is taken as it reads.
    if (m_options.encoding == Encoding::Detected && looksBinary(headText))
        return m_failure = ReadFailure::NotText;
    m_separator
        = m_options.separator.isNull() ? CsvCodec::sniffSeparator(headText, atEnd) : m_options.separator;
    m_records = std::make_unique<CsvCodec::RecordReader>(m_separator);
    m_records->append(headText);
    // When the first chunk held the whole file, the record reader is told no more text follows.
    if (atEnd)
        m_records->finish();
    m_ownExport = false;
    m_phones.reset();
    // The header is read through next before m_phones and m_ownExport are set, so it is neither
    // extended nor unguarded there, and it counts in m_rowsRead.
    if (m_options.firstRowIsHeader) {
        next(m_columnNames);
        m_ownExport = m_separator == u';' && CsvExport::isOwnHeader(m_columnNames);
        m_phones = PhoneColumnChoice::of(m_columnNames);
        if (m_phones)
            m_phones->extendHeader(m_columnNames);
    }
    return m_failure;
}

QString TextTableReader::decodeChunk(const QByteArray &bytes, bool atEnd)
{
    if (m_encoding == Encoding::Windows1252 && win1252Table())
        return decodeWin1252(bytes);
    if (!m_utf8MayFallBack)
        return m_decoder->decode(bytes);
    // Bytes held back from the last chunk go first. Only whole sequences are decoded, unless at
    // the end, and the rest is held for the next chunk. At the first invalid chunk the reader
    // switches to Windows-1252 for it and every later chunk; text already returned stays as UTF-8
    // read it.
    const QByteArray all = m_carry + bytes;
    const qsizetype complete = atEnd ? all.size() : completeUtf8Length(all);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(QByteArrayView(all).first(complete));
    if (!utf8.hasError()) {
        m_carry = all.mid(complete);
        return text;
    }
    m_utf8MayFallBack = false;
    m_encoding = Encoding::Windows1252;
    m_carry.clear();
    m_decoder.emplace("windows-1252");
    return win1252Table() ? decodeWin1252(all) : m_decoder->decode(all);
}

QString TextTableReader::decodeWin1252(QByteArrayView bytes)
{
    // Latin-1 maps each byte to the code point of the same value, which already matches
    // Windows-1252 outside 0x80–0x9F.
    QString text = QString::fromLatin1(bytes);
    // Without an early exit the compiler tests many bytes at once.
    unsigned mended = 0;
    for (const char byte : bytes)
        mended |= unsigned(uchar(byte) - 0x80u < 0x20u);
    if (mended == 0)
        return text;
    const std::array<char16_t, 256> &units = *win1252Table();
    for (QChar &c : text) {
        if (c.unicode() >= 0x80 && c.unicode() < 0xA0)
            c = QChar(units[c.unicode()]);
    }
    return text;
}

bool TextTableReader::readChunk()
{
    if (!m_device || !m_device->isOpen())
        return false;
    const QByteArray bytes = m_device->read(chunkBytes);
    const bool atEnd = m_device->atEnd();
    // An empty read before the end is a read error, so next stops and the failure stays as
    // Unreadable.
    if (bytes.isEmpty() && !atEnd) {
        m_failure = ReadFailure::Unreadable;
        return false;
    }
    m_records->append(decodeChunk(bytes, atEnd));
    // At the end the device is closed, so later readChunk calls return false and percentDone gives
    // 100.
    if (atEnd) {
        m_records->finish();
        m_device->close();
    }
    return true;
}

bool TextTableReader::next(QStringList &row)
{
    if (m_failure != ReadFailure::None || !m_records)
        return false;
    for (;;) {
        switch (m_records->next(row)) {
        case CsvCodec::RecordReader::Result::Record:
            // Our export guarded fields that start like a formula; they come back as written.
            if (m_ownExport) {
                for (QString &field : row)
                    field = CsvExport::unguarded(field);
            }
            if (m_phones)
                m_phones->extendRow(row);
            ++m_rowsRead;
            return true;
        case CsvCodec::RecordReader::Result::End:
            return false;
        case CsvCodec::RecordReader::Result::TooLong:
            // A line of a million characters holds no contacts.
            m_failure = ReadFailure::NotText;
            return false;
        // NeedMore pulls one chunk and loops to ask the record reader again.
        case CsvCodec::RecordReader::Result::NeedMore:
            if (!readChunk())
                return false;
            break;
        }
    }
}

int TextTableReader::percentDone() const
{
    if (!m_device || !m_device->isOpen() || m_size <= 0)
        return 100;
    // Progress follows the device position, which runs a chunk ahead of the rows returned: 3 MB
    // read of 12 MB gives 25.
    return int(m_device->pos() * 100 / m_size);
}

QList<qint64> TextTableReader::unclosedQuoteLines() const
{
    return m_records ? m_records->unclosedQuoteLines() : QList<qint64>();
}

qint64 TextTableReader::unclosedQuoteCount() const
{
    return m_records ? m_records->unclosedQuoteCount() : 0;
}

// Each preview restarts from the file's beginning with the current options. A failure part way
// clears the table.
ReadFailure TextTableReader::preview(SheetTable &table)
{
    table = {};
    if (start() != ReadFailure::None)
        return m_failure;
    table.columnNames = m_columnNames;
    QStringList row;
    while (table.rows.size() < size_t(previewRows) && next(row))
        table.rows.push_back(row);
    if (m_failure != ReadFailure::None)
        table = {};
    return m_failure;
}

ReadFailure TextTableReader::read(const QByteArray &bytes, SheetTable &table)
{
    table = {};
    // A fresh reader with default options reads the whole table held in memory.
    TextTableReader reader = ofBytes(bytes);
    if (reader.start() != ReadFailure::None)
        return reader.failure();
    table.columnNames = reader.columnNames();
    QStringList row;
    while (reader.next(row))
        table.rows.push_back(row);
    if (reader.failed())
        table = {};
    return reader.failure();
}
