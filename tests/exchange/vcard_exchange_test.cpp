/*
 * Checks how cards and dialling numbers pass between the contact list and an exchange file, using
 * a pipe-separated line per card in place of a card format so the checks cover mapping, not card
 * syntax. DiallingNumber::split and international are traced against a small country list written
 * to a temporary folder. readTable feeds bytes through readLines into a SheetTable with fixed
 * columns. write takes only the rows a ContactStore lists after RefreshList applies its filter,
 * and passes each through writeLine.
 */
#include "contact_store.h"
#include "country_list.h"
#include "dialling_number.h"
#include "fixed_clock.h"
#include "scripted_dialogs.h"
#include "temp_app_folder.h"
#include "vcard_exchange.h"
#include "win1252.h"
#include "qt_printers.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// A stand-in codec: one "name|mobile|group|country|kind" line per card.
std::vector<VcardExchange::Card> readLines(const QByteArray &bytes)
{
    std::vector<VcardExchange::Card> cards;
    // section gives an empty string for a field past the last pipe, so a line with fewer fields
    // leaves group, country or kind empty; blank lines are dropped by SkipEmptyParts.
    for (const QString &line : QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts))
        cards.push_back({ line.section(u'|', 0, 0), line.section(u'|', 1, 1), line.section(u'|', 2, 2),
            line.section(u'|', 3, 3), line.section(u'|', 4, 4) });
    return cards;
}

QString writeLine(const VcardExchange::Card &card)
{
    // The fifth field is not written, so each written line carries four fields.
    return card.name + u'|' + card.mobile + u'|' + card.group + u'|' + card.country + u'\n';
}

// Two countries share "1"; "1684" begins with it.
CountryList countries(const TempAppFolder &folder)
{
    const QString path = folder.filePath("countries.txt");
    // After the header line, names and prefixes alternate, one per line.
    Win1252::writeLines(path,
        { "Country name and international dialling prefix", "American Samoa", "1684", "Canada", "1",
            "Portugal", "351", "United States", "1" });
    return CountryList::load(path);
}

} // namespace

TEST(DiallingNumberTest, SplitsAtTheLongestKnownPrefix)
{
    TempAppFolder folder;
    const CountryList list = countries(folder);
    struct Case {
        const char *number;
        const char *prefix;
        const char *rest;
        const char *country;
    };
    // Each case traces split: outer spaces are trimmed and only a number starting with + is split.
    // The longest listed prefix wins, so 1684 beats 1. A prefix shared by two countries gives the
    // prefix but no country name. A 00 start is not split here.
    const Case cases[] = {
        { "+351912345678", "351", "912345678", "Portugal" },
        { " +351 912 345 678 ", "351", "912 345 678", "Portugal" },
        { "+1684 633 1234", "1684", "633 1234", "American Samoa" },
        { "+1 (212) 555-0100", "1", "(212) 555-0100", "" }, // shared prefix: no country
        { "+999 123", "", "+999 123", "" }, // unknown prefix: kept whole
        { "912345678", "", "912345678", "" },
        { "00351912345678", "", "00351912345678", "" },
        { "+", "", "+", "" },
        { "+351", "351", "", "Portugal" },
    };
    for (const Case &test : cases) {
        const DiallingNumber::Parts parts = DiallingNumber::split(QString::fromUtf8(test.number), list);
        EXPECT_EQ(parts.countryPrefix, QString::fromUtf8(test.prefix)) << test.number;
        EXPECT_EQ(parts.number, QString::fromUtf8(test.rest)) << test.number;
        EXPECT_EQ(parts.countryName, QString::fromUtf8(test.country)) << test.number;
    }
    // The prefix is put after a + and the number's leading spaces are dropped. A number already
    // starting with + is kept as it is, and an empty number stays empty. With no prefix the number
    // is returned unchanged.
    EXPECT_EQ(DiallingNumber::international("351", " 912 345 678"), "+351912 345 678");
    EXPECT_EQ(DiallingNumber::international("+351", "912"), "+351912");
    EXPECT_EQ(DiallingNumber::international("351", "+44 20"), "+44 20");
    EXPECT_EQ(DiallingNumber::international("", "912"), "912");
    EXPECT_EQ(DiallingNumber::international("351", ""), "");
    // Dialled out of the country already: the prefix is in the number.
    EXPECT_EQ(DiallingNumber::international("44", "0044770090012"), "+44770090012");
    // A 00 start becomes + even when no prefix is given, so 00351912 gives +351912.
    EXPECT_EQ(DiallingNumber::international("", "00351912"), "+351912");
}

TEST(VcardExchangeTest, CardsBecomeRowsOfNameNumberPrefixAndCountry)
{
    TempAppFolder folder;
    const CountryList list = countries(folder);
    SheetTable table;
    // The card's own country wins over the one its prefix gives, which is none for a shared one.
    ASSERT_EQ(VcardExchange::readTable(
                  "Ana|+351912\nJosé|913|Work||home\nBob|+1 202|||mobile\nEve|+1 303||Canada\n", readLines,
                  list, table),
        ReadFailure::None);
    // The card's fifth field lands in the last column.
    EXPECT_EQ(table.columnNames, QStringList({ "Name", "Mobile Phone", "Prefix", "Country", "Group", "Number taken" }));
    // Traced: +351912 splits to 351 and 912 with Portugal. 913 has no +, so its prefix stays
    // empty. +1 202 gets prefix 1 but no country, since two countries share it. The last card
    // keeps its own Canada.
    EXPECT_EQ(table.rows,
        std::vector<QStringList>({ { "Ana", "912", "351", "Portugal", "", "" }, { "José", "913", "", "", "Work", "home" },
            { "Bob", "202", "1", "", "", "mobile" }, { "Eve", "303", "1", "Canada", "", "" } }));
    EXPECT_EQ(VcardExchange::readTable("", readLines, list, table), ReadFailure::Empty);
    // Empty bytes and bytes holding only blank lines are told apart: the second reaches the codec,
    // which yields no cards.
    EXPECT_EQ(VcardExchange::readTable("\n\n", readLines, list, table), ReadFailure::NoCards);
    // A failed read leaves the table with no rows, even though the earlier read had filled it.
    EXPECT_TRUE(table.rows.empty());
}

TEST(VcardExchangeTest, ListedRowsBecomeCardsInListOrder)
{
    TempAppFolder folder;
    ScriptedDialogs dialogs;
    FixedClock clock { QDateTime(QDate(2026, 5, 1), QTime(10, 0)) };
    ContactStore store;
    // The tables and both caches are set up before any contact is appended.
    store.OpenContactTables();
    store.BuildMembershipCache();
    store.BuildContactCache();
    for (const auto &[name, prefix] : { std::pair { "Ana", "351" }, { "Rui", "351" }, { "Joana", "" } })
        ASSERT_TRUE(store.AppendContact({ QString::fromUtf8(name), "912", prefix, "Portugal" }, "GROUP:\\x"));
    // The search text keeps two of the three names. Only listed rows are written, and in list
    // order.
    store.listStateProvider = [](ListState &state) {
        state.filterOn = true;
        state.searchName = "an";
    };
    store.RefreshList();
    const QString path = folder.filePath("cards.vcf");
    ASSERT_TRUE(VcardExchange::write(store, path, writeLine, nullptr));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("Ana|+351912|x|Portugal\nJoana|912|x|Portugal\n"));
    QString error;
    // A path inside a folder that doesn't exist makes write return false and fill the error text.
    EXPECT_FALSE(VcardExchange::write(store, folder.filePath("no/folder/cards.vcf"), writeLine, &error));
    EXPECT_FALSE(error.isEmpty());
}
