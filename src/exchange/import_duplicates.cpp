#include "import_duplicates.h"

#include <array>

namespace {

// What a character up to U+00FF becomes in a key: its case folding, left out (a blank, or
// spacing in a number), or none where its folding is not one UTF-16 unit.
constexpr char16_t leftOut = u'\uFFFF';
constexpr char16_t noFolding = u'\0';

struct Latin1Keys {
    std::array<char16_t, 256> name {};
    std::array<char16_t, 256> number {};
};

bool isSpacing(char16_t c)
{
    return QChar::isSpace(c) || c == u'-' || c == u'.' || c == u'(' || c == u')';
}

const Latin1Keys &latin1Keys()
{
    static const Latin1Keys keys = [] {
        Latin1Keys made;
        for (char16_t c = 0; c < 256; ++c) {
            const QString one = QString(QChar(c)).toCaseFolded();
            made.name[c] = QChar::isSpace(c) ? leftOut : one.size() == 1 ? one.front().unicode() : noFolding;
            made.number[c] = isSpacing(c) ? leftOut : c;
        }
        return made;
    }();
    return keys;
}

// Writes text without spacing from out on, where there is room for all of it; where the
// writing ended.
char16_t *withoutSpacing(char16_t *out, QStringView text)
{
    const std::array<char16_t, 256> &kept = latin1Keys().number;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        *out = unit;
        out += (unit < 256 ? kept[unit] != leftOut : !isSpacing(unit)) ? 1 : 0;
    }
    return out;
}

// Writes the name case-folded without its blanks from out on, where there is room for the
// name; where the writing ended, or nullptr for a name with letters beyond Latin-1.
char16_t *foldedLatin1Name(char16_t *out, QStringView name)
{
    const std::array<char16_t, 256> &folding = latin1Keys().name;
    for (const QChar c : name) {
        const char16_t unit = c.unicode();
        const char16_t folded = unit < 256 ? folding[unit] : noFolding;
        if (folded == noFolding)
            return nullptr;
        *out = folded;
        out += folded != leftOut ? 1 : 0;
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

ImportDuplicates ImportDuplicates::firstNoted(qsizetype count) const
{
    ImportDuplicates first;
    first.m_keys = m_keys.firstAdded(count);
    return first;
}

bool ImportDuplicates::insert(const ContactStore::ContactFields &fields)
{
    return insert(fields.Name, fields.countryPrefix, fields.PhoneMobile);
}

bool ImportDuplicates::insert(const QString &name, const QString &countryPrefix, const QString &number)
{
    // The key is written into a buffer that only grows: name, a zero, the number.
    const auto room = [this](size_t units) {
        if (m_key.size() < units)
            m_key.resize(units);
        return m_key.data();
    };
    // Names written in Latin-1 letters, the usual case, are folded without a folded copy.
    char16_t *end = foldedLatin1Name(room(size_t(name.size() + 1 + number.size())), name);
    if (!end) {
        const QString folded = name.toCaseFolded();
        end = room(size_t(folded.size() + 1 + number.size()));
        for (const QChar c : folded) {
            *end = c.unicode();
            end += QChar::isSpace(c.unicode()) ? 0 : 1;
        }
    }
    const size_t nameEnd = size_t(end - m_key.data());
    // The number as dialled inside its country: "+351 912", "00351912" and "912" with the
    // prefix 351 are one number, and so is "912" without a prefix.
    m_key[nameEnd] = u'\0';
    const size_t start = nameEnd + 1;
    std::u16string_view digits(m_key.data() + start, size_t(withoutSpacing(m_key.data() + start, number) - m_key.data()) - start);
    if (!countryPrefix.isEmpty()) {
        m_prefix.resize(size_t(countryPrefix.size()));
        m_prefix.resize(size_t(withoutSpacing(m_prefix.data(), countryPrefix) - m_prefix.data()));
        std::erase(m_prefix, u'+');
        for (const std::u16string_view lead : { std::u16string_view(u"+"), std::u16string_view(u"00") }) {
            if (!m_prefix.empty() && digits.starts_with(lead) && digits.substr(lead.size()).starts_with(m_prefix)) {
                digits.remove_prefix(lead.size() + m_prefix.size());
                break;
            }
        }
    }
    // A prefix taken off leaves the rest of the number where it was: it moves up to the zero.
    std::copy(digits.begin(), digits.end(), m_key.data() + start);
    return m_keys.insert(QStringView(m_key.data(), qsizetype(start + digits.size())));
}
