#include "field_suggester.h"

#include "visible_set.h"

#include <algorithm>
#include <initializer_list>
#include <span>

namespace {

// A column name and the English label it maps to.
struct NamedColumn {
    const char16_t *column;
    const char *label;
};

// Column names that say exactly which field they hold, whatever their place in the file: those
// our own exports write, in both languages, and the usual names of a mobile number.
constexpr NamedColumn exactNames[] = {
    { u"Name", "Name" },
    { u"Nome", "Name" },
    { u"Full Name", "Name" },
    { u"Nome completo", "Name" },
    { u"PhoneMobile", "Mobile Phone" },
    { u"Mobile Phone", "Mobile Phone" },
    { u"Mobile", "Mobile Phone" },
    { u"Mobile Number", "Mobile Phone" },
    { u"Cell Phone", "Mobile Phone" },
    { u"Number", "Mobile Phone" },
    { u"Telemovel", "Mobile Phone" },
    { u"Telemóvel", "Mobile Phone" },
    { u"Número", "Mobile Phone" },
    { u"Numero", "Mobile Phone" },
    { u"countryPrefix", "Prefix" },
    { u"Prefix", "Prefix" },
    { u"Country Prefix", "Prefix" },
    { u"Indicativo", "Prefix" },
    { u"countryName", "Country" },
    { u"Country", "Country" },
    { u"País", "Country" },
    { u"Pais", "Country" },
    { u"Group", "Group" },
    { u"Grupo", "Group" },
};

// An address book's export, known by columns that only it writes. Its other columns hold
// nothing the contact list keeps.
struct Layout {
    // Every one of these names must be among the file's columns.
    std::initializer_list<const char16_t *> signature;
    std::initializer_list<NamedColumn> columns;
};

// The first layout that matches wins. A file with First Name, Last Name, Mobile Phone and Phone 1
// - Value takes the current Google layout, not the Outlook one below it.
const Layout layouts[] = {
    // Google Contacts, older layout: a full name beside its parts. Of its numbers the reading
    // adds the one taken as "Mobile Phone" (see PhoneColumnChoice).
    { { u"Given Name", u"Family Name" },
        { { u"Name", "Name" }, { u"Given Name", "First Name" }, { u"Additional Name", "Middle Name" },
            { u"Family Name", "Last Name" }, { u"Mobile Phone", "Mobile Phone" } } },
    // Google Contacts, current layout: the parts alone.
    { { u"First Name", u"Last Name", u"Phone 1 - Value" },
        { { u"First Name", "First Name" }, { u"Middle Name", "Middle Name" }, { u"Last Name", "Last Name" },
            { u"Mobile Phone", "Mobile Phone" } } },
    // Thunderbird.
    { { u"Display Name", u"Mobile Number" },
        { { u"First Name", "First Name" }, { u"Last Name", "Last Name" }, { u"Display Name", "Name" },
            { u"Mobile Number", "Mobile Phone" } } },
    // Outlook and Outlook.com.
    { { u"First Name", u"Last Name", u"Mobile Phone" },
        { { u"First Name", "First Name" }, { u"Middle Name", "Middle Name" }, { u"Last Name", "Last Name" },
            { u"Mobile Phone", "Mobile Phone" } } },
    // Yahoo.
    { { u"First", u"Last", u"Mobile" },
        { { u"First", "First Name" }, { u"Middle", "Middle Name" }, { u"Last", "Last Name" },
            { u"Mobile", "Mobile Phone" } } },
};

bool sameName(const QString &column, const char16_t *name)
{
    // Surrounding blanks and case are ignored, so " name " matches Name.
    return column.trimmed().compare(QString::fromUtf16(name), Qt::CaseInsensitive) == 0;
}

const char *labelOf(const QString &column, std::span<const NamedColumn> names)
{
    for (const NamedColumn &named : names) {
        // The first matching entry decides the label.
        if (sameName(column, named.column))
            return named.label;
    }
    return nullptr;
}

bool hasColumns(const QStringList &columns, std::initializer_list<const char16_t *> names)
{
    for (const char16_t *name : names) {
        if (std::none_of(columns.begin(), columns.end(), [name](const QString &c) { return sameName(c, name); }))
            return false;
    }
    return true;
}

// Upper-casing changes only a to z, so accented letters typed in lower case match nothing.
bool containsAny(const QString &name, std::initializer_list<const char16_t *> words)
{
    for (const char16_t *word : words) {
        // The words are written in capitals and checked through VisibleSet::containsFolded; the
        // first word found ends the search.
        if (VisibleSet::containsFolded(name, QString::fromUtf16(word)))
            return true;
    }
    return false;
}

QString phoneLabel(const QString &name)
{
    // The order of checks decides mixed names: "Home Mobile" is home and "Business Cell" is work.
    // A phone column with none of these words, such as "Car Phone", is home.
    if (containsAny(name, { u"HOME" }))
        return QStringLiteral("Phone (home)");
    if (containsAny(name, { u"WORK", u"BUSINESS" }))
        return QStringLiteral("Phone (work)");
    if (containsAny(name, { u"MOBILE", u"CELL" }))
        return QStringLiteral("Mobile Phone");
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

QStringList FieldSuggester::suggestAll(const QStringList &columnNames)
{
    reset();
    QStringList labels;
    for (const Layout &layout : layouts) {
        if (!hasColumns(columnNames, layout.signature))
            continue;
        const std::span<const NamedColumn> columns(layout.columns.begin(), layout.columns.size());
        for (const QString &column : columnNames) {
            const char *label = labelOf(column, columns);
            // Columns the layout does not list are mapped to nothing.
            labels << QString::fromLatin1(label ? label : "none");
        }
        return labels;
    }
    for (const QString &column : columnNames)
        labels << suggest(column);
    return labels;
}

QString FieldSuggester::suggest(const QString &columnName)
{
    const QString &name = columnName;
    QString label;
    // The order of checks matters: "First Name" is caught before the general NAME check, "Contact
    // Name" becomes Name, "Contact" alone becomes Mobile Phone, "Country Code" becomes Country or
    // region, and "Postal Code" becomes Code.
    if (const char *exact = labelOf(name, exactNames))
        label = QString::fromLatin1(exact);
    else if (containsAny(name, { u"FIRST NAME", u"PRIMEIRO NOME" }))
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
        label = QStringLiteral("Mobile Phone");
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
    // This flag is cleared after every call, exact matches included, so only the very first column
    // can fall back to Name; an unknown column after it gets "none".
    m_firstColumn = false;
    return label;
}
