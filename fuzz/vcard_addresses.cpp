#include "vcard_addresses.h"
#include "fuzz_support.h"

#include <algorithm>

namespace {
bool hasControl(const QString &text)
{
    return std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}
} // namespace

// Every entry comes from an EMAIL line, holds no control character, and picking them all adds
// each address at most once.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = FuzzBytes(data, size);
    const QList<MailRecipient> entries = ParseVCardAddresses(text);
    // Lines may be folded anywhere, so the word is counted with line breaks and blanks taken out.
    QByteArray unfolded = text.toUpper();
    unfolded.removeIf([](char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t'; });
    FUZZ_CHECK(entries.size() <= unfolded.count("EMAIL"));
    for (const MailRecipient &entry : entries)
        FUZZ_CHECK(!hasControl(entry.name) && !hasControl(entry.address));
    const QList<MailRecipient> added = NewRecipients({}, entries);
    for (qsizetype i = 0; i < added.size(); ++i) {
        FUZZ_CHECK(!added[i].address.isEmpty());
        for (qsizetype j = i + 1; j < added.size(); ++j)
            FUZZ_CHECK(added[i].address.compare(added[j].address, Qt::CaseInsensitive) != 0);
    }
    return 0;
}
