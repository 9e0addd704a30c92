/*
 * Exercises DataSet, an in-memory table with a browse, edit and insert state machine, event hooks,
 * index order, filters, calculated fields and quiet bulk appends. Most tests start from makeTable,
 * which opens three rows keyed 1 to 3 and hands 4 as the next key. Each test then drives the table
 * only through its public calls and checks state, values and counts. The table-driven tests
 * rebuild the table for every case, so no case sees another case's edits.
 */
#include "data_set.h"

#include <gtest/gtest.h>

namespace {
using State = DataSet::State;

// Builds the shared fixture: Name holds at most 5 characters, and Num is 20, 10 and 30 for bob, al
// and cy, so index and filter tests know which row comes first.
DataSet makeTable()
{
    DataSet table(QStringLiteral("T"), {{"Id", FieldType::AutoInc}, {"Name", FieldType::Text, 5}, {"Num", FieldType::Integer}});
    StoredColumns rows = table.newColumns();
    rows.appendRow({1, "bob", 20});
    rows.appendRow({2, "al", 10});
    rows.appendRow({3, "cy", 30});
    // The 4 handed over with the rows is what the first append in later tests receives as its Id.
    table.open(std::move(rows), 4);
    return table;
}

// One action of a case and the state the table must report right after it.
struct Step
{
    const char *action;
    State expected;
};

// Maps an action name to one DataSet call; an unknown name does nothing. "set" writes Name without
// calling edit first, which lets the cases check that a write on a browsed row starts an edit by
// itself.
void apply(DataSet &table, const std::string &action)
{
    if (action == "append")
        table.append();
    else if (action == "edit")
        table.edit();
    else if (action == "post")
        table.post();
    else if (action == "cancel")
        table.cancel();
    else if (action == "delete")
        table.deleteCurrent();
    else if (action == "set")
        table.setValue(QStringLiteral("Name"), QStringLiteral("zed"));
    else if (action == "next")
        table.next();
}
} // namespace

TEST(DataSetTest, StateMachineFollowsEachOperation)
{
    // Each inner list runs on a fresh table. The last case checks that post and cancel while only
    // browsing leave the state at Browse.
    const std::vector<std::vector<Step>> cases = {
        {{"append", State::Insert}, {"post", State::Browse}},
        {{"append", State::Insert}, {"cancel", State::Browse}},
        {{"set", State::Edit}, {"post", State::Browse}},
        {{"edit", State::Edit}, {"next", State::Browse}}, // moving saves the row
        {{"append", State::Insert}, {"delete", State::Browse}},
        {{"post", State::Browse}, {"cancel", State::Browse}},
    };
    for (const auto &steps : cases) {
        DataSet table = makeTable();
        for (const Step &step : steps) {
            apply(table, step.action);
            EXPECT_EQ(table.state(), step.expected) << step.action;
        }
    }
}

// Checks the hook order across append and post, the key given to the new row (3 rows plus one, so
// 4), and that post cuts the text to the field's size.
TEST(DataSetTest, AppendAssignsIncreasingKeysAndHooksRunInOrder)
{
    DataSet table = makeTable();
    QStringList events;
    table.afterInsert = [&](DataSet &) { events << "afterInsert"; };
    table.beforePost = [&](DataSet &) { events << "beforePost"; };
    table.afterPost = [&](DataSet &) { events << "afterPost"; };
    table.append();
    // The 11-character text is cut to the 5-character size given in makeTable, so "toolo" is read
    // back after post.
    table.setValue(QStringLiteral("Name"), QStringLiteral("toolongname"));
    ASSERT_TRUE(table.post());
    EXPECT_EQ(events, (QStringList{"afterInsert", "beforePost", "afterPost"}));
    EXPECT_EQ(table.value(QStringLiteral("Id")).toLongLong(), 4);
    EXPECT_EQ(table.value(QStringLiteral("Name")).toString(), QStringLiteral("toolo"));
    EXPECT_EQ(table.recordCount(), 4);
}

// A beforePost hook that throws makes post return false and hands the exception text to
// onPostError. The handler cancels, so the table is back to browsing and still holds only its
// three original rows.
TEST(DataSetTest, RejectedPostReportsAndKeepsRows)
{
    DataSet table = makeTable();
    QString reported;
    table.beforePost = [](DataSet &) { throw DataSetError("no"); };
    table.onPostError = [&](DataSet &t, const QString &why) {
        reported = why;
        t.cancel();
    };
    table.append();
    EXPECT_FALSE(table.post());
    EXPECT_EQ(reported, QStringLiteral("no"));
    EXPECT_EQ(table.state(), State::Browse);
    EXPECT_EQ(table.recordCount(), 3);
}

// With Num as the index field the order is al (10), bob (20), cy (30), so first() lands on al.
// findKey searches the index field: 30 finds cy, and 25 matches no row.
TEST(DataSetTest, IndexOrderFindKeyBookmarkAndFilter)
{
    DataSet table = makeTable();
    table.setIndexFields({QStringLiteral("Num")});
    table.first();
    EXPECT_EQ(table.value(QStringLiteral("Name")).toString(), QStringLiteral("al"));
    ASSERT_TRUE(table.findKey({30}));
    const DataSet::Bookmark mark = table.bookmark();
    EXPECT_EQ(table.value(QStringLiteral("Name")).toString(), QStringLiteral("cy"));
    table.first();
    ASSERT_TRUE(table.gotoBookmark(mark));
    EXPECT_EQ(table.value(QStringLiteral("Num")).toLongLong(), 30);
    EXPECT_FALSE(table.findKey({25}));

    // Column 2 is Num, so the filter keeps bob (20) and cy (30), which gives the count of 2.
    // Turning the filter on leaves the cursor on cy, found earlier.
    table.setFilter([](const DataSet &, StoredRow row) { return row[2].toLongLong() >= 20; });
    table.setFiltered(true);
    EXPECT_EQ(table.recordCount(), 2);
    EXPECT_EQ(table.value(QStringLiteral("Num")).toLongLong(), 30); // the current row stays
    int walked = 0;
    table.forEachStoredRow([&](StoredRow) { ++walked; });
    EXPECT_EQ(walked, 3); // the walk ignores the filter
}

// The fourth field argument marks Twice as calculated. Its value comes only from onCalcFields,
// which doubles the Id, so the stored 7 reads back as 14 through both value and valueAt.
TEST(DataSetTest, CalculatedFieldsComeFromTheHook)
{
    DataSet table(QStringLiteral("T"), {{"Id", FieldType::AutoInc}, {"Twice", FieldType::Integer, 0, true}});
    table.onCalcFields = [](const DataSet &, DataSet::Values &row) { row[1] = row[0].toLongLong() * 2; };
    StoredColumns rows = table.newColumns();
    rows.appendRow({7});
    table.open(std::move(rows), 1);
    EXPECT_EQ(table.value(QStringLiteral("Twice")).toLongLong(), 14);
    EXPECT_EQ(table.valueAt(0, 1).toLongLong(), 14);
    // open was given 1 as the next key, but a row keyed 7 already exists, so the next key is 8.
    EXPECT_EQ(table.nextAutoInc(), 8); // never below existing keys
}

namespace {
// A value as a row of cells hands it over; a null of a type has no cell of its own.
std::optional<StoredCell> cellOf(const QVariant &value, QString &kept)
{
    // An invalid variant becomes a null cell. A typed null is valid but null, so it gets no cell;
    // the caller then skips the cell form of that case.
    if (!value.isValid())
        return StoredCell::null();
    if (value.isNull())
        return std::nullopt;
    // Any non-string value, such as the int 42, becomes an integer cell.
    if (value.typeId() != QMetaType::QString)
        return StoredCell::integer(value.toLongLong());
    // The text is first stored in the caller's kept string and the cell is made from that string;
    // the test declares one such string for each value it converts.
    kept = value.toString();
    return StoredCell::ofText(kept);
}
} // namespace

// Quiet appends keep each value in its field's form, as a posted row would: texts cut to the
// field's size between whole characters, numbers as numbers, a null as a null; whether the
// values come as variants or as cells.
TEST(DataSetTest, QuietAppendsStoreEachValueInItsFieldsForm)
{
    // One character outside the basic plane, which takes two UTF-16 units. "abcd" plus the pair is
    // 6 units: a cut at 5 would split it, so only "abcd" is stored. "ab" plus the pair is 4 units
    // and fits whole.
    const QString pair = QString::fromUtf16(u"\U0001F600");
    struct Case {
        const char *what;
        QVariant name;
        QVariant number;
        QVariant storedName; // invalid: null
        QVariant storedNumber;
    };
    const Case cases[] = {
        { "fitting text and number", QStringLiteral("ana"), qlonglong(7), QStringLiteral("ana"), qlonglong(7) },
        { "text cut to the field", QStringLiteral("abcdefgh"), 1, QStringLiteral("abcde"), qlonglong(1) },
        { "pair not split at the cut", QStringLiteral("abcd") + pair, 1, QStringLiteral("abcd"), qlonglong(1) },
        { "whole pair kept", QStringLiteral("ab") + pair, 1, QStringLiteral("ab") + pair, qlonglong(1) },
        { "unpaired surrogate left out", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), 1, QStringLiteral("ab"), qlonglong(1) },
        { "number into text, text into number", 42, QStringLiteral("17"), QStringLiteral("42"), qlonglong(17) },
        { "empty text is not null", QString(), QVariant(), QString(""), QVariant() },
        { "null of a type", QVariant(QMetaType::fromType<QString>()), QVariant(QMetaType::fromType<qlonglong>()),
            QVariant(), QVariant() },
    };
    for (const Case &c : cases) {
        for (const bool asCells : { false, true }) {
            DataSet table = makeTable();
            QString name;
            QString number;
            const std::optional<StoredCell> nameCell = cellOf(c.name, name);
            const std::optional<StoredCell> numberCell = cellOf(c.number, number);
            // Typed nulls have no cell of their own, so only their variant form is run.
            if (asCells && (!nameCell || !numberCell))
                continue;
            std::vector<StoredCell> cells { StoredCell::null(), nameCell.value_or(StoredCell::null()),
                numberCell.value_or(StoredCell::null()) };
            std::vector<DataSet::Values> rows { { QVariant(), c.name, c.number } };
            ASSERT_TRUE(asCells ? table.appendQuietly(cells) : table.appendQuietly(rows)) << c.what;
            // The key assigned by the append is written back into the first value of the row
            // passed in: 4, after the three fixture rows.
            EXPECT_EQ(asCells ? cells[0].number : rows[0][0].toLongLong(), 4) << c.what;
            // The row is read back only after settleQuietAppends. moveTo(3) reaches it as the
            // fourth row.
            table.settleQuietAppends();
            ASSERT_TRUE(table.moveTo(3)) << c.what;
            EXPECT_EQ(table.value(0), QVariant(qlonglong(4))) << c.what;
            // A null is stored as an invalid value, so validity is checked on its own before the
            // values are compared.
            EXPECT_EQ(table.value(1).isValid(), c.storedName.isValid()) << c.what << asCells;
            EXPECT_EQ(table.value(1), c.storedName) << c.what << asCells;
            EXPECT_EQ(table.value(2).isValid(), c.storedNumber.isValid()) << c.what << asCells;
            EXPECT_EQ(table.value(2), c.storedNumber) << c.what << asCells;
        }
    }
}

// A lone surrogate is left out of a stored text wherever it falls in a long one; a text without
// one is stored as it came.
TEST(DataSetTest, QuietAppendsLeaveOutLoneSurrogatesAnywhereInLongTexts)
{
    DataSet table(QStringLiteral("T"), { { "Id", FieldType::AutoInc }, { "Notes", FieldType::Text, 100 } });
    table.open(table.newColumns(), 1);
    QStringList expected;
    std::vector<DataSet::Values> rows;
    // -1 leaves the text with no surrogate. The other positions put a lone low surrogate at the
    // start, at the end, and on either side of units 8 and 16 of a 23-unit text.
    for (const qsizetype at : { -1, 0, 7, 8, 9, 15, 16, 22 }) {
        QString text(23, u'x');
        if (at >= 0)
            text[at] = QChar(0xDC00);
        rows.push_back({ QVariant(), text });
        // remove changes text only after the row was pushed, so the row keeps the surrogate while
        // expected gets the text without it.
        expected << text.remove(QChar(0xDC00));
    }
    ASSERT_TRUE(table.appendQuietly(rows));
    table.settleQuietAppends();
    ASSERT_EQ(table.recordCount(), expected.size());
    for (int i = 0; i < table.recordCount(); ++i)
        EXPECT_EQ(table.valueAt(i, 1).toString(), expected[i]) << i;
}
