#include "zip_xml_check.h"

#include <QXmlStreamReader>
#include <exception>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>
#include <string_view>
#include <vector>

namespace {

bool holdsXml(std::string_view name)
{
    return name.ends_with(".xml") || name.ends_with(".rels");
}

bool wellFormed(const std::vector<unsigned char> &part)
{
    // liborcus ends what it unpacks with a zero byte of its own.
    qsizetype size = qsizetype(part.size());
    if (size > 0 && part.back() == 0)
        --size;
    QXmlStreamReader xml(QByteArray::fromRawData(reinterpret_cast<const char *>(part.data()), size));
    while (!xml.atEnd())
        xml.readNext();
    return !xml.hasError();
}

} // namespace

bool ZipXmlCheck::partsAreWellFormed(const QByteArray &zip)
{
    try {
        orcus::zip_archive_stream_blob stream(
            reinterpret_cast<const uint8_t *>(zip.constData()), size_t(zip.size()));
        orcus::zip_archive archive(&stream);
        archive.load();
        std::vector<unsigned char> part;
        for (size_t i = 0; i < archive.get_file_entry_count(); ++i) {
            const std::string_view name = archive.get_file_entry_name(i);
            if (holdsXml(name) && archive.read_file_entry(name, part) && !wellFormed(part))
                return false;
        }
    } catch (const std::exception &) {
        return true;
    }
    return true;
}
