/*
 * Checks StoredColumns by keeping a vector model of what each text cell should hold and comparing
 * all cells after each change. A scripted list covers empty and null texts, shared repeats, texts
 * longer than a block, reused rows, texts copied from the column itself, heavy rewriting, cutting
 * with limitLength and compaction. Other tests run 50,000 seeded random sets and bound the text
 * units kept, check that appendUtf8 reads as QString::fromUtf8 reads the same bytes, check that
 * repeats are kept once, and check that a view read in place survives later appends.
 */
#include "stored_columns.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <vector>

namespace {
// A key and one text field, as most tables start.
StoredColumns keyAndText()
{
    // Column 0 holds the integer key and column 1 the text under test; each row appends its key
    // before its text.
    return StoredColumns({FieldType::AutoInc, FieldType::Text});
}

using Model = std::vector<std::optional<QString>>;

// Only column 1 is compared. A null cell must report isNull and give an invalid QVariant; a text
// cell, even an empty one, must give a valid value whose string is not null.
void expectSame(const StoredColumns &columns, const Model &model, const char *step)
{
    // ASSERT stops here on a count mismatch, so the loop never reads rows the column lacks.
    ASSERT_EQ(columns.rowCount(), model.size()) << step;
    for (size_t row = 0; row < model.size(); ++row) {
        const std::optional<QString> &expected = model[row];
        EXPECT_EQ(columns.isNull(row, 1), !expected.has_value()) << step << " row " << row;
        // Both null and empty compare as an empty string here; the difference is left to the
        // isNull and value checks.
        EXPECT_EQ(columns.text(row, 1).toString(), expected.value_or(QString())) << step << " row " << row;
        const QVariant value = columns.value(row, 1);
        EXPECT_EQ(value.isValid(), expected.has_value()) << step << " row " << row;
        if (expected) {
            EXPECT_FALSE(value.toString().isNull()) << step << " row " << row; // an empty text is not a null
        }
    }
}

QString longText(QChar fill, qsizetype length)
{
    return QString(length, fill);
}
} // namespace

TEST(StoredColumnsTest, CellsReadBackThroughEveryKindOfChange)
{
    // One BMP accented letter, an emoji kept as a surrogate pair and a CJK letter; the first six
    // units end just before the pair.
    const QString nonBmp = QStringLiteral("Jo\u00e3o! \U0001F600 \u4e2d");
    struct Step
    {
        const char *name;
        std::function<void(StoredColumns &, Model &)> apply;
    };
    // The key is the row's index, taken from the model before the push.
    const auto append = [](StoredColumns &c, Model &m, std::optional<QString> text) {
        c.appendInteger(0, qint64(m.size()));
        text ? c.appendText(1, *text) : c.appendNull(1);
        m.push_back(text);
    };
    // An invalid QVariant sets the cell to null.
    const auto set = [](StoredColumns &c, Model &m, size_t row, std::optional<QString> text) {
        c.setValue(row, 1, text ? QVariant(*text) : QVariant());
        m[row] = text;
    };
    const std::vector<Step> steps = {
        {"append texts, an empty one and a null",
         [&](StoredColumns &c, Model &m) {
             append(c, m, QStringLiteral("Ana"));
             // An empty but non-null QString, so the row must stay a text, not a null.
             append(c, m, QString(QLatin1String("")));
             append(c, m, std::nullopt);
             append(c, m, nonBmp);
         }},
        {"the same value again is shared and reads the same",
         [&](StoredColumns &c, Model &m) {
             append(c, m, QStringLiteral("Ana"));
             append(c, m, QStringLiteral("Portugal"));
             append(c, m, QStringLiteral("Portugal"));
         }},
        {"a text longer than a block",
         [&](StoredColumns &c, Model &m) { append(c, m, longText(u'x', 70'000)); }},
        {"setting one cell leaves a shared neighbour alone",
         [&](StoredColumns &c, Model &m) { set(c, m, 5, QStringLiteral("Brasil")); }},
        {"a cell made null and set again",
         [&](StoredColumns &c, Model &m) {
             set(c, m, 0, std::nullopt);
             set(c, m, 2, QStringLiteral("was null"));
         }},
        {"a deleted row reused by another contact",
         [&](StoredColumns &c, Model &m) {
             // The model is reset to null after clearRow, then the set gives the row its new text,
             // so the reused row must read only that text.
             c.clearRow(3);
             m[3].reset();
             set(c, m, 3, QStringLiteral("new one"));
         }},
        {"a text read from the column appended again",
         [&](StoredColumns &c, Model &m) {
             // Rows so far are Ana, empty, null, nonBmp, Ana, Brasil, Portugal and the long text,
             // so m[6] is Portugal.
             append(c, m, m[6]);
             c.appendInteger(0, qint64(m.size()));
             // The appended text is a view into the column's own storage, read from row 4, which
             // holds Ana.
             c.appendText(1, c.text(4, 1));
             m.push_back(m[4]);
             append(c, m, nonBmp);
         }},
        {"many changes make the column rewrite itself",
         [&](StoredColumns &c, Model &m) {
             // Rounds alternate between rows 1 and 8, row 1 every third round, each time with 200
             // + round units: 200 in round 0, up to 599 in round 399.
             for (int round = 0; round < 400; ++round)
                 set(c, m, size_t(round % 3 == 0 ? 1 : 8), longText(QChar(u'a' + round % 26), 200 + round));
         }},
        {"limitLength cuts long texts without splitting a pair",
         [&](StoredColumns &c, Model &m) {
             // The model keeps 7 units, or 6 when unit 6 is a high surrogate. nonBmp has J, o, ã,
             // o, ! and a space in units 0 to 5, so unit 6 opens the emoji and it is cut to 6.
             c.limitLength(1, 7);
             for (std::optional<QString> &text : m) {
                 if (text && text->size() > 7)
                     text = text->left(text->at(6).isHighSurrogate() ? 6 : 7);
             }
         }},
        {"an explicit compaction", [&](StoredColumns &c, Model &) { c.compact(); }},
    };
    StoredColumns columns = keyAndText();
    Model model;
    for (const Step &step : steps) {
        step.apply(columns, model);
        expectSame(columns, model, step.name);
    }
    // The last row was appended as nonBmp, so after the cut it must hold exactly its first six
    // units.
    EXPECT_EQ(columns.text(model.size() - 1, 1).toString(), nonBmp.left(6)); // not half of the emoji
}

TEST(StoredColumnsTest, RandomChangesKeepEveryCellAndBoundTheMemory)
{
    std::mt19937 random(33);
    StoredColumns columns = keyAndText();
    Model model;
    const QStringList shared = {QStringLiteral("Portugal"), QStringLiteral("+351"), QStringLiteral("Amigos")};
    // One time in five a null, one in five one of three shared texts, otherwise a numbered text
    // ending in an emoji, which is a surrogate pair.
    const auto someText = [&]() -> std::optional<QString> {
        switch (random() % 5) {
        case 0: return std::nullopt;
        case 1: return shared[qsizetype(random() % 3)];
        default: return QStringLiteral("contact %1 \U0001F4DE").arg(random() % 100'000);
        }
    };
    for (int row = 0; row < 2'000; ++row) {
        const std::optional<QString> text = someText();
        columns.appendInteger(0, row);
        text ? columns.appendText(1, *text) : columns.appendNull(1);
        model.push_back(text);
    }
    size_t liveUnits = 0;
    for (int change = 0; change < 50'000; ++change) {
        const size_t row = random() % model.size();
        const std::optional<QString> text = someText();
        columns.setValue(row, 1, text ? QVariant(*text) : QVariant());
        model[row] = text;
    }
    expectSame(columns, model, "after random changes");
    // Counts the UTF-16 units of every non-null text still in the model; the bound below allows
    // twice that plus 65,536.
    for (const std::optional<QString> &text : model)
        liveUnits += text ? size_t(text->size()) : 0;
    // Old texts are dropped as the column goes: at most twice what is live, plus some slack.
    EXPECT_LE(columns.textUnitsKept(1), 2 * liveUnits + (1 << 16));
}

TEST(StoredColumnsTest, Utf8IsReadAsQStringReadsIt)
{
    // Plain ASCII takes a shorter road than other text: both must read as QString::fromUtf8,
    // also where a text repeats the one before or starts like it.
    const QByteArray cases[] = {
        QByteArray("plain"),
        QByteArray("plain"),
        QByteArray("plai"),
        QByteArray("plain "),
        QByteArray("with\0nul\x7f", 12),
        QByteArray("Jo\xc3\xa3o \xf0\x9f\x98\x80"),
        QByteArray("\xc3\xa9 first"),
        QByteArray("last \xc3\xa9"),
        QByteArray("\xef\xbb\xbf" "after a BOM"),
        QByteArray("\xef\xbb\xbf"),
        QByteArray("bad \xff\xfe bytes \xc3"),
        QByteArray("\x80 lone continuation"),
        QByteArray("\x80"),
        QByteArray("overlong \xc0\xaf and surrogate \xed\xa0\x80"),
        QByteArray("cut \xf0\x9f\x98"),
        QByteArray(70'000, 'z'),
        QByteArray(70'000, 'y') + "\xc3\xa9",
        QByteArray(63, 'a') + "\xe2\x82\xac" + QByteArray(64, 'b'),
    };
    // Every case is appended under key 1, and each must read back exactly as QString::fromUtf8
    // makes of the same bytes, invalid bytes included.
    StoredColumns columns = keyAndText();
    for (const QByteArray &utf8 : cases) {
        columns.appendInteger(0, 1);
        columns.appendUtf8(1, utf8);
    }
    columns.appendInteger(0, 1);
    // A zero-length text appended last must read as an empty, non-null text, not as a null cell.
    columns.appendUtf8(1, QByteArrayView("", 0));
    for (size_t row = 0; row < std::size(cases); ++row)
        EXPECT_EQ(columns.text(row, 1).toString(), QString::fromUtf8(cases[row])) << row;
    EXPECT_FALSE(columns.isNull(std::size(cases), 1));
    EXPECT_EQ(columns.value(std::size(cases), 1).toString(), QStringLiteral(""));
    EXPECT_FALSE(columns.value(std::size(cases), 1).toString().isNull());
}

TEST(StoredColumnsTest, RepeatedValuesAreKeptOnce)
{
    StoredColumns columns = keyAndText();
    // 10,000 rows alternating two texts; only 14 units may be kept, the 8 of Portugal plus the 6
    // of Brasil.
    for (int row = 0; row < 10'000; ++row) {
        columns.appendInteger(0, row);
        columns.appendUtf8(1, row % 2 ? QByteArrayView("Portugal") : QByteArrayView("Brasil"));
    }
    EXPECT_EQ(columns.textUnitsKept(1), size_t(QStringLiteral("PortugalBrasil").size()));
    // Row 9,999 is odd, so it holds Portugal.
    EXPECT_EQ(columns.text(9'999, 1), QStringLiteral("Portugal"));
}

// The contact cache hands out texts read in place while new contacts are appended.
TEST(StoredColumnsTest, ATextReadInPlaceStaysValidWhileRowsAreAppended)
{
    StoredColumns columns = keyAndText();
    columns.appendInteger(0, 0);
    columns.appendText(1, u"first");
    // The view points into the column's storage and must still read the same text after 19,999
    // appends, so appending may not move or free text already stored.
    const QStringView first = columns.text(0, 1);
    for (int row = 1; row < 20'000; ++row) {
        columns.appendInteger(0, row);
        // The row number written three times, for example 12 gives 121212, so most texts differ
        // and each adds new units.
        columns.appendText(1, QString::number(row).repeated(3));
    }
    EXPECT_EQ(first, QStringLiteral("first"));
    columns.appendInteger(0, 20'000);
    columns.appendText(1, first); // a text of the same column, copied while the column grows
    EXPECT_EQ(columns.text(20'000, 1), QStringLiteral("first"));
}
