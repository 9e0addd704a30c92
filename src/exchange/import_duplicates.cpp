#include "import_duplicates.h"

#include <array>

namespace {

bool isSpacing(QChar c)
{
    return c.isSpace() || c == u'-' || c == u'.' || c == u'(' || c == u')';
}

void appendWithoutSpacing(std::u16string &to, const QString &text)
{
    for (const QChar c : text) {
        if (!isSpacing(c))
            to.push_back(c.unicode());
    }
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

// The name case-folded without its blanks. Names written in Latin-1 letters, the usual case, are
// folded a character at a time without building a folded copy.
void appendFoldedName(std::u16string &to, const QString &name)
{
    const std::array<char16_t, 256> &folding = latin1Folding();
    const size_t start = to.size();
    for (const QChar c : name) {
        if (c.isSpace())
            continue;
        const char16_t folded = c.unicode() < 256 ? folding[c.unicode()] : u'\0';
        if (folded == u'\0') {
            to.resize(start);
            for (const QChar f : name.toCaseFolded()) {
                if (!f.isSpace())
                    to.push_back(f.unicode());
            }
            return;
        }
        to.push_back(folded);
    }
}

// Appends the number as dialled inside its country: "+351 912", "00351912" and "912" with the
// prefix 351 are one number, and so is "912" without a prefix.
void appendNationalNumber(std::u16string &to, std::u16string &prefix, const QString &countryPrefix,
    const QString &number)
{
    const size_t start = to.size();
    appendWithoutSpacing(to, number);
    prefix.clear();
    appendWithoutSpacing(prefix, countryPrefix);
    std::erase(prefix, u'+');
    if (prefix.empty())
        return;
    const std::u16string_view digits = std::u16string_view(to).substr(start);
    for (const std::u16string_view lead : { std::u16string_view(u"+"), std::u16string_view(u"00") }) {
        if (digits.starts_with(lead) && digits.substr(lead.size()).starts_with(prefix)) {
            to.erase(start, lead.size() + prefix.size());
            return;
        }
    }
}

} // namespace

ImportDuplicates ImportDuplicates::of(const ContactStore &store)
{
    ImportDuplicates present;
    for (const valoresDeTabelas &membership : store.membershipCache()) {
        if (membership.deleted)
            continue;
        if (const TmeuPhotosData *contact = store.contactCache().find(membership.OrderPhotos))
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
    m_key.clear();
    appendFoldedName(m_key, name);
    m_key.push_back(u'\0');
    appendNationalNumber(m_key, m_prefix, countryPrefix, number);
    return m_keys.insert(QStringView(m_key.data(), qsizetype(m_key.size())));
}
