/*
 * Tests PhoneColumnChoice on headers in Google's "Phone N - Type/Label" and "Phone N - Value"
 * pairs. of() gives a choice only for such headers. extendHeader appends two names, and extendRow
 * appends the number taken and the type and position that chose it. The cases show mobile taken
 * over home, and home over work; "* Mobile" wins over a plain "Mobile", and fax-only or empty rows
 * take nothing.
 */
#include "phone_column_choice.h"

#include <gtest/gtest.h>

// Three numbers of a row in Google's column pairs; the one taken and what says which.
TEST(PhoneColumnChoiceTest, TheBestReachableNumberIsTakenAndNamed)
{
    // The third pair uses "Label" rather than "Type" and is still read, as the "Google Voice" case
    // shows.
    const QStringList header = { "Name", "Phone 1 - Type", "Phone 1 - Value", "Phone 2 - Type", "Phone 2 - Value",
        "Phone 3 - Label", "Phone 3 - Value" };
    struct Case {
        QStringList phones;
        QString number;
        QString taken;
    };
    const Case cases[] = {
        { { "Mobile", "912" }, "912", "mobile" },
        { { "Home", "213", "Mobile", "912" }, "912", "mobile (2/2)" },
        { { "Mobile", "912 ::: 913" }, "912", "mobile (1/2)" },
        { { "Mobile", "912", "* Mobile", "913" }, "913", "mobile (2/2)" },
        { { "Home ::: Mobile", "213 ::: 912" }, "912", "mobile (2/2)" },
        { { "Work", "214", "Home", "213" }, "213", "home (2/2)" },
        { { "Main", "800", "Work", "214" }, "214", "work (2/2)" },
        { { "Home Fax", "215", "Pager", "216", "Google Voice", " 917 " }, "917", "other" },
        { { "Work Fax", "215" }, "", "" },
        { { "Mobile", "" }, "", "" },
        { {}, "", "" },
    };
    // One choice, built once from the header, serves every row below.
    const std::optional<PhoneColumnChoice> choice = PhoneColumnChoice::of(header);
    ASSERT_TRUE(choice.has_value());
    QStringList names = header;
    choice->extendHeader(names);
    EXPECT_EQ(names, header + QStringList({ "Mobile Phone", "Number taken" }));
    for (const Case &c : cases) {
        QStringList row = QStringList({ "Ana" }) + c.phones;
        const QStringList before = row;
        choice->extendRow(row);
        // With nothing to take, the row is left as it was, not padded with two empty fields.
        if (c.number.isEmpty()) {
            EXPECT_EQ(row, before) << qPrintable(c.phones.join(u','));
            continue;
        }
        EXPECT_EQ(row.size(), header.size() + 2) << qPrintable(c.phones.join(u','));
        EXPECT_EQ(row.mid(0, before.size()), before) << qPrintable(c.phones.join(u','));
        // Added fields start at the header's width, 7 here, whatever the row's own length.
        EXPECT_EQ(row.mid(header.size()), QStringList({ c.number, c.taken })) << qPrintable(c.phones.join(u','));
    }

    // Fields past the header keep their places after the added columns.
    QStringList longer = { "Ana", "Mobile", "912", "", "", "", "", "extra" };
    // This row has 8 fields against a 7-column header, so "912" and "mobile" go in at 7 and 8, and
    // "extra" moves to 9.
    choice->extendRow(longer);
    EXPECT_EQ(longer.mid(7), QStringList({ "912", "mobile", "extra" }));
}

TEST(PhoneColumnChoiceTest, OnlyHeadersWithPhoneColumnPairsAreChosenFrom)
{
    EXPECT_FALSE(PhoneColumnChoice::of({ "Name", "Mobile", "Home Phone" }).has_value());
    // A header that already holds "Mobile Phone" gives no choice, even beside a Value column.
    EXPECT_FALSE(PhoneColumnChoice::of({ "Name", "Phone 1 - Value", "Mobile Phone" }).has_value());
    EXPECT_TRUE(PhoneColumnChoice::of({ "Name", "Phone 1 - Value" }).has_value());
}
