/*
 * Decides how a file to import is read by looking at its bytes, not its name. open reads only the
 * first bytes to send text files to a streaming reader, so these are never loaded whole. Any other
 * file is read whole within maxBytes, a Zip64 archive is rewritten as a classic one, and oversized
 * archives are refused. kindOf then picks the workbook reader or the failure. Failures are
 * reported in ImportSource::failure, and each failure return of open leaves the workbook unset and
 * the text reader unset or reset.
 */
#include "import_source.h"

#include "freexl_workbook.h"
#include "ods_workbook.h"
#include "orcus_workbook.h"
#include "text_table_reader.h"
#include "zip_classic.h"
#include "zip_size_check.h"

#include <QFile>
#include <QFileInfo>
#include <exception>
#include <orcus/format_detection.hpp>

namespace {

const QByteArray compoundFileMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
const QByteArray zipMagic("PK\x03\x04", 4);

// An encrypted Office Open XML workbook is a compound file holding this stream.
const QByteArray encryptedPackageName = QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);

} // namespace

ImportSource::Kind ImportSource::kindOf(const QByteArray &bytes)
{
    // A compound file is taken as an .xls unless it holds the encrypted package stream.
    if (bytes.startsWith(compoundFileMagic))
        return bytes.contains(encryptedPackageName) ? Kind::EncryptedWorkbook : Kind::Xls;
    if (!bytes.startsWith(zipMagic))
        return Kind::Text;
    // An archive that fails the size check is never handed to orcus::detect.
    if (ZipSizeCheck::check(bytes) != ZipSizeCheck::Result::Fine)
        return Kind::OtherZip;
    // An error thrown by liborcus's detection counts as a zip that is no workbook.
    try {
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
        switch (orcus::detect(data, size_t(bytes.size()))) {
        case orcus::format_t::xlsx:
            return Kind::Xlsx;
        case orcus::format_t::ods:
            return Kind::Ods;
        default:
            return Kind::OtherZip;
        }
    } catch (const std::exception &) {
        return Kind::OtherZip;
    }
}

ReadFailure ImportSource::readBytes(const QString &path, QByteArray &bytes)
{
    bytes.clear();
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return ReadFailure::Missing;
    if (info.size() > maxBytes)
        return ReadFailure::TooLarge;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadFailure::Unreadable;
    bytes = file.read(maxBytes + 1);
    // A read error empties bytes, so a caller never works on part of a file.
    if (file.error() != QFileDevice::NoError) {
        bytes.clear();
        return ReadFailure::Unreadable;
    }
    return ReadFailure::None;
}

ImportSource ImportSource::open(const QString &path)
{
    ImportSource source;
    QFile head(path);
    // A path that cannot be opened here falls through to readBytes, which tells a missing file
    // from an unreadable one.
    if (QFileInfo(path).isFile() && head.open(QIODevice::ReadOnly)) {
        const QByteArray magic = head.read(compoundFileMagic.size());
        // Anything without either signature, including a file shorter than one, is read as text; a
        // failed preview drops the reader so that only failure reports it.
        if (!magic.startsWith(compoundFileMagic) && !magic.startsWith(zipMagic)) {
            source.textReader = std::make_unique<TextTableReader>(TextTableReader::ofFile(path));
            source.failure = source.textReader->preview(source.text);
            if (source.failure != ReadFailure::None)
                source.textReader.reset();
            return source;
        }
    }
    QByteArray bytes;
    source.failure = readBytes(path, bytes);
    if (source.failure != ReadFailure::None)
        return source;
    if (bytes.startsWith(zipMagic) && ZipClassic::usesZip64(bytes)) {
        bytes = ZipClassic::fromZip64(bytes);
        // An empty result means the Zip64 archive could not be rewritten.
        if (bytes.isEmpty()) {
            source.failure = ReadFailure::Damaged;
            return source;
        }
    }
    // Only the TooLarge result is reported here; other results of the check reach kindOf, which
    // treats them as OtherZip and so Damaged.
    if (bytes.startsWith(zipMagic) && ZipSizeCheck::check(bytes) == ZipSizeCheck::Result::TooLarge) {
        source.failure = ReadFailure::WorkbookTooLarge;
        return source;
    }
    switch (kindOf(bytes)) {
    case Kind::Text:
        // Changed since its first bytes were read.
        source.failure = ReadFailure::Damaged;
        break;
    case Kind::Xls:
        // Only the .xls reader receives the path besides the bytes.
        source.workbook = FreexlWorkbook::open(path, bytes, source.failure);
        break;
    case Kind::Xlsx:
        source.workbook = OrcusWorkbook::open(bytes, source.failure);
        break;
    case Kind::Ods:
        source.workbook = OdsWorkbook::open(bytes, source.failure);
        break;
    case Kind::EncryptedWorkbook:
        source.failure = ReadFailure::PasswordProtected;
        break;
    case Kind::OtherZip:
        source.failure = ReadFailure::Damaged;
        break;
    }
    return source;
}
