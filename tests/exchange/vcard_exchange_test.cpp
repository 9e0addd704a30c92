#include "contact_store.h"
#include "fixed_clock.h"
#include "scripted_dialogs.h"
#include "temp_app_folder.h"
#include "vcard_exchange.h"

#include <QFile>
#include <gtest/gtest.h>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << text.toStdString();
}

namespace {

// A stand-in codec: one "name|mobile|prefix" line per card.
std::vector<VcardExchange::Card> readLines(const QByteArray &bytes)
{
    std::vector<VcardExchange::Card> cards;
    for (const QString &line : QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u'|');
        cards.push_back({ parts.value(0), parts.value(1), parts.value(2) });
    }
    return cards;
}

QString writeLine(const VcardExchange::Card &card)
{
    return card.name + u'|' + card.mobile + u'|' + card.countryPrefix + u'\n';
}

} // namespace

TEST(VcardExchangeTest, CardsBecomeRowsOfNameAndMobile)
{
    SheetTable table;
    ASSERT_EQ(VcardExchange::readTable("Ana|912|351\nJosé|913|\n", readLines, table), ReadFailure::None);
    EXPECT_EQ(table.columnNames, QStringList({ "Name", "Mobile Phone" }));
    EXPECT_EQ(table.rows, std::vector<QStringList>({ { "Ana", "912" }, { "José", "913" } }));
    EXPECT_EQ(VcardExchange::readTable("", readLines, table), ReadFailure::Empty);
    EXPECT_EQ(VcardExchange::readTable("\n\n", readLines, table), ReadFailure::NoCards);
    EXPECT_TRUE(table.rows.empty());
}

TEST(VcardExchangeTest, ListedRowsBecomeCardsInListOrder)
{
    TempAppFolder folder;
    ScriptedDialogs dialogs;
    FixedClock clock { QDateTime(QDate(2026, 5, 1), QTime(10, 0)) };
    ContactStore store;
    store.OpenContactTables();
    store.BuildMembershipCache();
    store.BuildContactCache();
    for (const char *name : { "Ana", "Rui", "Joana" })
        ASSERT_TRUE(store.AppendContact({ QString::fromUtf8(name), "912", "351", "Portugal" }, "GROUP:\\x"));
    store.listStateProvider = [](ListState &state) {
        state.filterOn = true;
        state.searchName = "an";
    };
    store.RefreshList();
    const QString path = folder.filePath("cards.vcf");
    ASSERT_TRUE(VcardExchange::write(store, path, writeLine, nullptr));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("Ana|912|351\nJoana|912|351\n"));
    QString error;
    EXPECT_FALSE(VcardExchange::write(store, folder.filePath("no/folder/cards.vcf"), writeLine, &error));
    EXPECT_FALSE(error.isEmpty());
}
