#include "import_duplicates.h"

namespace {

QString withoutSpacing(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace() && c != u'-' && c != u'.' && c != u'(' && c != u')')
            kept += c;
    }
    return kept;
}

// The number as dialled inside its country: "+351 912", "00351912" and "912" with the prefix
// 351 are one number, and so is "912" without a prefix.
QString nationalNumber(const QString &countryPrefix, const QString &number)
{
    const QString digits = withoutSpacing(number);
    const QString prefix = withoutSpacing(countryPrefix).remove(u'+');
    if (prefix.isEmpty())
        return digits;
    for (const QString &lead : { u'+' + prefix, QStringLiteral("00") + prefix }) {
        if (digits.startsWith(lead))
            return digits.mid(lead.size());
    }
    return digits;
}

QString keyOf(const QString &name, const QString &countryPrefix, const QString &number)
{
    QString folded = name.toCaseFolded();
    folded.removeIf([](QChar c) { return c.isSpace(); });
    return folded + QChar(0) + nationalNumber(countryPrefix, number);
}

} // namespace

ImportDuplicates ImportDuplicates::of(const ContactStore &store)
{
    ImportDuplicates present;
    for (const valoresDeTabelas &membership : store.membershipCache()) {
        if (membership.deleted)
            continue;
        if (const TmeuPhotosData *contact = store.contactCache().find(membership.OrderPhotos))
            present.m_keys.insert(keyOf(contact->Name, contact->countryPrefix, contact->PhoneMobile));
    }
    return present;
}

bool ImportDuplicates::contains(const ContactStore::ContactFields &fields) const
{
    return m_keys.contains(keyOf(fields.Name, fields.countryPrefix, fields.PhoneMobile));
}

void ImportDuplicates::add(const ContactStore::ContactFields &fields)
{
    m_keys.insert(keyOf(fields.Name, fields.countryPrefix, fields.PhoneMobile));
}
