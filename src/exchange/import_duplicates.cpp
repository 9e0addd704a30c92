#include "import_duplicates.h"

#include <array>

namespace {

bool isSpacing(char16_t c)
{
    return QChar::isSpace(c) || c == u'-' || c == u'.' || c == u'(' || c == u')';
}

// Writes text without spacing from out on, where there is room for all of it; where the
// writing ended.
char16_t *withoutSpacing(char16_t *out, const QString &text)
{
    for (const QChar c : text) {
        *out = c.unicode();
        out += isSpacing(c.unicode()) ? 0 : 1;
    }
    return out;
}

// The case folding of each character up to U+00FF, or 0 where it is not one UTF-16 unit.
const std::array<char16_t, 256> &latin1Folding()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> folded {};
        for (char16_t c = 0; c < 256; ++c) {
            const QString one = QString(QChar(c)).toCaseFolded();
            folded[c] = one.size() == 1 ? one.front().unicode() : u'\0';
        }
        return folded;
    }();
    return table;
}

// Writes the name case-folded without its blanks from out on, where there is room for the
// name; where the writing ended, or nullptr for a name with letters beyond Latin-1.
char16_t *foldedLatin1Name(char16_t *out, const QString &name)
{
    const std::array<char16_t, 256> &folding = latin1Folding();
    for (const QChar c : name) {
        const char16_t unit = c.unicode();
        const char16_t folded = unit < 256 ? folding[unit] : u'\0';
        if (folded == u'\0')
            return nullptr;
        *out = folded;
        out += QChar::isSpace(unit) ? 0 : 1;
    }
    return out;
}

} // namespace

ImportDuplicates ImportDuplicates::of(const ContactStore &store)
{
    ImportDuplicates present;
    for (const valoresDeTabelas &membership : store.membershipCache()) {
        if (membership.deleted)
            continue;
        if (const auto contact = store.contactCache().find(membership.OrderPhotos))
            present.insert(contact->Name, contact->countryPrefix, contact->PhoneMobile);
    }
    return present;
}

bool ImportDuplicates::insert(const ContactStore::ContactFields &fields)
{
    return insert(fields.Name, fields.countryPrefix, fields.PhoneMobile);
}

bool ImportDuplicates::insert(const QString &name, const QString &countryPrefix, const QString &number)
{
    // Names written in Latin-1 letters, the usual case, are folded without a folded copy.
    m_key.resize(size_t(name.size()));
    char16_t *end = foldedLatin1Name(m_key.data(), name);
    if (!end) {
        const QString folded = name.toCaseFolded();
        m_key.resize(size_t(folded.size()));
        end = m_key.data();
        for (const QChar c : folded) {
            *end = c.unicode();
            end += QChar::isSpace(c.unicode()) ? 0 : 1;
        }
    }
    const size_t nameEnd = size_t(end - m_key.data());
    // The number as dialled inside its country: "+351 912", "00351912" and "912" with the
    // prefix 351 are one number, and so is "912" without a prefix.
    m_key.resize(nameEnd + 1 + size_t(number.size()));
    m_key[nameEnd] = u'\0';
    m_key.resize(size_t(withoutSpacing(m_key.data() + nameEnd + 1, number) - m_key.data()));
    m_prefix.resize(size_t(countryPrefix.size()));
    m_prefix.resize(size_t(withoutSpacing(m_prefix.data(), countryPrefix) - m_prefix.data()));
    std::erase(m_prefix, u'+');
    if (!m_prefix.empty()) {
        const size_t start = nameEnd + 1;
        const std::u16string_view digits = std::u16string_view(m_key).substr(start);
        for (const std::u16string_view lead : { std::u16string_view(u"+"), std::u16string_view(u"00") }) {
            if (digits.starts_with(lead) && digits.substr(lead.size()).starts_with(m_prefix)) {
                m_key.erase(start, lead.size() + m_prefix.size());
                break;
            }
        }
    }
    return m_keys.insert(QStringView(m_key.data(), qsizetype(m_key.size())));
}
