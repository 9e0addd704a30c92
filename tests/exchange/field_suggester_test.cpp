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
        { { "Nome", "Telemovel" }, { "Name", "none" } },
        { { "Mobile" }, { "Name" } },
        { { "Contact" }, { "Phone (mobile)" } },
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
            { "Phone (home)", "Phone (work)", "Phone (mobile)", "Phone (mobile)", "Phone (IP)", "Phone (IP)",
                "Phone (home)", "Phone (home)" } },
        // A phone column that also says home or work goes by the first phone rule that fits.
        { { "Work Home Phone", "Mobile Work Phone" }, { "Phone (home)", "Phone (work)" } },
        { { "Business E-mail", "E-mail", "Email 2", "Mail" },
            { "Email address (work)", "Email address (personal)", "Email address (personal)",
                "Email address (personal)" } },
        // The rules for phones and mail are reached only by names without an earlier match.
        { { "Contact Phone", "Home Address", "Name of street" },
            { "Phone (mobile)", "Address line 1", "Name" } },
        { { "City", "Country", "Region", "Postal Code", "State", "Province", "Fax", "Pager" },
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
