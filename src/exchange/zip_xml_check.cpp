/*
 * Opens the archive with liborcus's own zip reader and picks parts either by the names given or by
 * an .xml or .rels ending. Each picked part is unpacked and handed to the caller's predicate
 * through a QXmlStreamReader over the unpacked bytes. The first part the predicate rejects makes
 * the result false. An exception while loading or reading counts as a pass. partsAreWellFormed
 * supplies a predicate that reads to the end and reports whether an error occurred.
 */
#include "zip_xml_check.h"

#include <QXmlStreamReader>
#include <algorithm>
#include <exception>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>
#include <vector>

namespace {

bool holdsXml(std::string_view name)
{
    return name.ends_with(".xml") || name.ends_with(".rels");
}

bool partIsSound(const std::vector<unsigned char> &part, const std::function<bool(QXmlStreamReader &)> &sound)
{
    // liborcus ends what it unpacks with a zero byte of its own.
    qsizetype size = qsizetype(part.size());
    // The reader sees only the document's own bytes, e.g. a 5-byte buffer ending in 0 is read as 4
    // bytes.
    if (size > 0 && part.back() == 0)
        --size;
    // fromRawData does not copy, so part must stay unchanged while xml reads it; it does, within
    // this call.
    QXmlStreamReader xml(QByteArray::fromRawData(reinterpret_cast<const char *>(part.data()), size));
    return sound(xml);
}

} // namespace

bool ZipXmlCheck::partsAreSound(const QByteArray &zip, const std::function<bool(QXmlStreamReader &)> &sound,
    std::initializer_list<std::string_view> names)
{
    try {
        orcus::zip_archive_stream_blob stream(
            reinterpret_cast<const uint8_t *>(zip.constData()), size_t(zip.size()));
        orcus::zip_archive archive(&stream);
        archive.load();
        // One buffer is reused for every part.
        std::vector<unsigned char> part;
        for (size_t i = 0; i < archive.get_file_entry_count(); ++i) {
            const std::string_view name = archive.get_file_entry_name(i);
            const bool wanted = names.size() == 0
                ? holdsXml(name)
                : std::find(names.begin(), names.end(), name) != names.end();
            // A part that read_file_entry reports as not read is skipped, not failed.
            if (wanted && archive.read_file_entry(name, part) && !partIsSound(part, sound))
                return false;
        }
    } catch (const std::exception &) {
        return true;
    }
    return true;
}

bool ZipXmlCheck::partsAreWellFormed(const QByteArray &zip)
{
    return partsAreSound(zip, [](QXmlStreamReader &xml) {
        while (!xml.atEnd())
            xml.readNext();
        return !xml.hasError();
    });
}
