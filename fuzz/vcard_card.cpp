#include "fuzz_support.h"
#include "vcard_codec.h"

// Whatever a received card holds, the name and number read from it travel back in the card the
// program writes for them, as that card writes a name: without " (subcode)", trimmed, and with
// no formatted name at all when nothing but semicolons is left; what else the server needs back
// travels with them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<ContactCard> read = ReadContactVCard(FuzzBytes(data, size));
    if (!read)
        return 0;
    const std::optional<ContactCard> again = ReadContactVCard(BuildContactVCard(read->name, read->mobile));
    FUZZ_CHECK(again.has_value());
    const QString written = QString(read->name).remove(QStringLiteral(" (subcode)")).trimmed();
    if (!QString(written).remove(u';').isEmpty())
        FUZZ_CHECK(again->name == written);
    FUZZ_CHECK(again->mobile == read->mobile.trimmed());

    // Sent back to the server it came from, the card keeps its structured name and other numbers.
    const std::optional<ContactCard> back
        = ReadContactVCard(BuildContactVCard(read->name, read->mobile, read->serverParts));
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(back->serverParts.structuredName == read->serverParts.structuredName);
    if (!read->mobile.trimmed().isEmpty()) {
        FUZZ_CHECK(back->mobile == read->mobile.trimmed());
        FUZZ_CHECK(back->serverParts.otherNumbers == read->serverParts.otherNumbers);
    }
    return 0;
}
