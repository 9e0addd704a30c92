#include "../src/shell/vcard_file_codec.h"
#include "fuzz_support.h"

// Whatever cards a file holds, each card the export writes for what was read from them reads
// back as one card with the same number, group and country.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::vector<VcardExchange::Card> cards = VcardFileCodec::read(FuzzBytes(data, size));
    for (const VcardExchange::Card &card : cards) {
        const std::vector<VcardExchange::Card> again = VcardFileCodec::read(VcardFileCodec::write(card).toUtf8());
        FUZZ_CHECK(again.size() == 1);
        FUZZ_CHECK(again.front().mobile == card.mobile.trimmed());
        // A line break inside a value stays encoded on reading; such a group or country is not
        // expected back.
        const auto plain = [](const QString &text) { return !text.contains(u'\r') && !text.contains(u'\n'); };
        if (plain(card.group))
            FUZZ_CHECK(again.front().group == card.group.trimmed());
        if (plain(card.country))
            FUZZ_CHECK(again.front().country == card.country.trimmed());
    }
    return 0;
}
