#include "field_suggester.h"

#include "visible_set.h"

#include <initializer_list>

namespace {

// Upper-casing changes only a to z, so accented letters typed in lower case match nothing.
bool containsAny(const QString &name, std::initializer_list<const char16_t *> words)
{
    for (const char16_t *word : words) {
        if (VisibleSet::containsFolded(name, QString::fromUtf16(word)))
            return true;
    }
    return false;
}

QString phoneLabel(const QString &name)
{
    if (containsAny(name, { u"HOME" }))
        return QStringLiteral("Phone (home)");
    if (containsAny(name, { u"WORK", u"BUSINESS" }))
        return QStringLiteral("Phone (work)");
    if (containsAny(name, { u"MOBILE", u"CELL" }))
        return QStringLiteral("Phone (mobile)");
    if (containsAny(name, { u"NET", u"IP" }))
        return QStringLiteral("Phone (IP)");
    return QStringLiteral("Phone (home)");
}

} // namespace

void FieldSuggester::reset()
{
    m_firstColumn = true;
    m_addressSeen = false;
}

QString FieldSuggester::suggest(const QString &columnName)
{
    const QString &name = columnName;
    QString label;
    if (containsAny(name, { u"FIRST NAME", u"PRIMEIRO NOME" }))
        label = QStringLiteral("First Name");
    else if (containsAny(name, { u"MIDDLE NAME", u"NOME DO MEIO" }))
        label = QStringLiteral("Middle Name");
    else if (containsAny(name, { u"LAST NAME", u"NOME DE FAMÍLIA" }))
        label = QStringLiteral("Last Name");
    else if (containsAny(name, { u"NICKNAME", u"ALCUNHA" }))
        label = QStringLiteral("Nickname");
    else if (containsAny(name, { u"NAME", u"NOME" }))
        label = QStringLiteral("Name");
    else if (containsAny(name, { u"CONTACT" }))
        label = QStringLiteral("Phone (mobile)");
    else if (containsAny(name, { u"PHONE", u"FONE" }))
        label = phoneLabel(name);
    else if (containsAny(name, { u"E-MAIL", u"EMAIL", u"MAIL" }))
        label = containsAny(name, { u"WORK", u"BUSINESS" }) ? QStringLiteral("Email address (work)")
                                                            : QStringLiteral("Email address (personal)");
    else if (containsAny(name, { u"ADDRESS", u"STREET" })) {
        label = m_addressSeen ? QStringLiteral("Address line 2") : QStringLiteral("Address line 1");
        m_addressSeen = true;
    } else if (containsAny(name, { u"CITY" }))
        label = QStringLiteral("City");
    else if (containsAny(name, { u"COUNTRY", u"REGION" }))
        label = QStringLiteral("Country or region");
    else if (containsAny(name, { u"CODE" }))
        label = QStringLiteral("Code");
    else if (containsAny(name, { u"STATE", u"PROVINCE" }))
        label = QStringLiteral("State or province");
    else if (containsAny(name, { u"FAX" }))
        label = QStringLiteral("Fax");
    else if (containsAny(name, { u"PAGER" }))
        label = QStringLiteral("Pager");
    else
        label = m_firstColumn ? QStringLiteral("Name") : QStringLiteral("none");
    m_firstColumn = false;
    return label;
}
