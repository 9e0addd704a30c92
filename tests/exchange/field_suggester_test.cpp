#include "field_suggester.h"
#include "qt_printers.h"

#include <QStringList>
#include <gtest/gtest.h>

// Each case is one file's header: the suggestions depend on the columns before.
TEST(FieldSuggesterTest, SuggestsFromColumnNamesInFileOrder)
{
    struct Case {
        QStringList columns;
        QStringList labels;
    };
    const Case cases[] = {
        { { "Nome", "Telemovel" }, { "Name", "Mobile Phone" } },
        { { "Mobile" }, { "Mobile Phone" } },
        { { "Contact" }, { "Mobile Phone" } },
        { { "Home Address", "Work Address", "Street" },
            { "Address line 1", "Address line 2", "Address line 2" } },
        // Accented letters typed in lower case stay as they are when upper-casing.
        { { "nome de família", "NOME DE FAMÍLIA" }, { "Name", "Last Name" } },
        { { "First Name", "Primeiro nome", "Middle Name", "nome do meio", "Last Name", "Nickname",
              "Alcunha" },
            { "First Name", "First Name", "Middle Name", "Middle Name", "Last Name", "Nickname",
                "Nickname" } },
        { { "Home Phone", "Business Phone", "Mobile Phone", "Cell phone", "Net Phone", "IP fone", "Phone",
              "Telefone" },
            { "Phone (home)", "Phone (work)", "Mobile Phone", "Mobile Phone", "Phone (IP)", "Phone (IP)",
                "Phone (home)", "Phone (home)" } },
        // A phone column that also says home or work goes by the first phone rule that fits.
        { { "Work Home Phone", "Mobile Work Phone" }, { "Phone (home)", "Phone (work)" } },
        { { "Business E-mail", "E-mail", "Email 2", "Mail" },
            { "Email address (work)", "Email address (personal)", "Email address (personal)",
                "Email address (personal)" } },
        // The rules for phones and mail are reached only by names without an earlier match.
        { { "Contact Phone", "Home Address", "Name of street" },
            { "Mobile Phone", "Address line 1", "Name" } },
        { { "City", "Country of birth", "Region", "Postal Code", "State", "Province", "Fax", "Pager" },
            { "City", "Country or region", "Country or region", "Code", "State or province",
                "State or province", "Fax", "Pager" } },
        { { "Notes", "Birthday" }, { "Name", "none" } },
        { { "", "" }, { "Name", "none" } },
    };
    FieldSuggester suggester;
    for (const Case &c : cases) {
        suggester.reset();
        QStringList labels;
        for (const QString &column : c.columns)
            labels << suggester.suggest(column);
        EXPECT_EQ(labels, c.labels) << c.columns.join(u'|').toStdString();
    }
}

TEST(FieldSuggesterTest, ResetStartsTheFlagsAgain)
{
    FieldSuggester suggester;
    suggester.suggest("Street");
    suggester.suggest("Notes");
    suggester.reset();
    EXPECT_EQ(suggester.suggest("Street"), "Address line 1");
    suggester.reset();
    EXPECT_EQ(suggester.suggest("Notes"), "Name");
}

// The exports this program writes and the address books people have, each mapped so that a
// contact gets one name, its mobile number and, from our own files, its country and group.
TEST(FieldSuggesterTest, KnownLayoutsMapToOneNameAndTheMobileNumber)
{
    struct Case {
        const char *layout;
        QStringList columns;
        QStringList labels;
    };
    const Case cases[] = {
        { "our CSV", { "Name", "Group", "PhoneMobile", "countryPrefix", "countryName" },
            { "Name", "Group", "Mobile Phone", "Prefix", "Country" } },
        { "our CSV in Portuguese", { "Nome", "Grupo", "Telemóvel", "Indicativo", "País" },
            { "Name", "Group", "Mobile Phone", "Prefix", "Country" } },
        { "our workbook", { "Name", "Country", "Prefix", "Number", "Group" },
            { "Name", "Country", "Prefix", "Mobile Phone", "Group" } },
        { "our workbook in Portuguese", { "Nome", "País", "Indicativo", "Número", "Grupo" },
            { "Name", "Country", "Prefix", "Mobile Phone", "Group" } },
        // Google's as read, with the number taken from its phone columns added.
        { "Google, older",
            { "Name", "Given Name", "Additional Name", "Family Name", "Yomi Name", "Name Prefix", "Nickname",
                "Group Membership", "Phone 1 - Type", "Phone 1 - Value", "Phone 2 - Value", "Mobile Phone",
                "Number taken" },
            { "Name", "First Name", "Middle Name", "Last Name", "none", "none", "none", "none", "none", "none",
                "none", "Mobile Phone", "none" } },
        { "Google",
            { "First Name", "Middle Name", "Last Name", "Phonetic First Name", "Name Prefix", "Nickname",
                "File As", "Organization Name", "Labels", "E-mail 1 - Value", "Phone 1 - Label",
                "Phone 1 - Value", "Mobile Phone", "Number taken" },
            { "First Name", "Middle Name", "Last Name", "none", "none", "none", "none", "none", "none", "none",
                "none", "none", "Mobile Phone", "none" } },
        { "Outlook",
            { "Title", "First Name", "Middle Name", "Last Name", "Suffix", "Company", "Business Phone",
                "Home Phone", "Mobile Phone", "E-mail Address", "Categories" },
            { "none", "First Name", "Middle Name", "Last Name", "none", "none", "none", "none", "Mobile Phone",
                "none", "none" } },
        { "Thunderbird",
            { "First Name", "Last Name", "Display Name", "Nickname", "Primary Email", "Work Phone",
                "Home Phone", "Mobile Number" },
            { "First Name", "Last Name", "Name", "none", "none", "none", "none", "Mobile Phone" } },
        { "Yahoo", { "First", "Middle", "Last", "Nickname", "Email", "Home", "Work", "Mobile" },
            { "First Name", "Middle Name", "Last Name", "none", "none", "none", "none", "Mobile Phone" } },
        // Any other header still goes column by column.
        { "unknown", { "Contact Name", "Home Address", "Notes" }, { "Name", "Address line 1", "none" } },
    };
    FieldSuggester suggester;
    for (const Case &c : cases)
        EXPECT_EQ(suggester.suggestAll(c.columns), c.labels) << c.layout;
}
