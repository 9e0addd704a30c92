/*
 * Decodes the fuzz bytes as a demo-service form and, when that succeeds, posts the fields back as
 * h-numbered pairs joined by '&', checking that the second decode gives the same fields.
 */
#include "form_data.h"
#include "fuzz_support.h"

#include <QStringEncoder>

// A form the demo service accepts, posted again field for field, reads back the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto fields = DecodeServiceForm(FuzzBytes(data, size));
    if (!fields)
        return 0;
    FUZZ_CHECK(!fields->isEmpty());
    QByteArrayList pairs;
    for (auto field = fields->cbegin(); field != fields->cend(); ++field) {
        FUZZ_CHECK(field.key() >= 1 && field.key() <= 16);
        // Values go through windows-1252 before percent-encoding, so the round trip matches only
        // if the decoder reads that charset back.
        QStringEncoder encoder("windows-1252");
        const QByteArray bytes = encoder.encode(field.value());
        pairs << "h" + QByteArray::number(field.key()) + "=" + bytes.toPercentEncoding();
    }
    const auto again = DecodeServiceForm(pairs.join('&'));
    FUZZ_CHECK(again && *again == *fields);
    return 0;
}
