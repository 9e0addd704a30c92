#include "service_reply.h"
#include "fuzz_support.h"
#include "win1252.h"

namespace {
bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 0x20 || c.unicode() == 0x7F;
}
} // namespace

// Each value read from a reply is a trimmed piece of the reply after its key, without quotes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = Win1252::decode(FuzzBytes(data, size));
    const ServiceReply reply = ParseServiceReply(text);
    for (const auto &[key, value] :
        { std::pair { "m=\"", reply.m }, std::pair { "m2=\"", reply.m2 }, std::pair { "s=\"", reply.s } }) {
        if (value.isEmpty())
            continue;
        FUZZ_CHECK(!value.contains(QLatin1Char('"')));
        FUZZ_CHECK(!isBlankOrControl(value.front()) && !isBlankOrControl(value.back()));
        const qsizetype keyAt = text.indexOf(QLatin1String(key));
        FUZZ_CHECK(keyAt >= 0 && text.indexOf(value, keyAt) >= 0);
    }
    return 0;
}
