#include "search_index.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {
TmeuPhotosData contact(const QString &name, const QString &country = {}, const QString &prefix = {},
                       const QString &phone = {})
{
    return {name, phone, prefix, country, {}, {}};
}

// Numbers of the contacts the index finds for a name search (and optionally a country search).
QList<qint64> found(SearchIndex &index, const ContactCache &contacts, const QString &name,
                    const QString &country = {})
{
    const TextSearch byName(name), byCountry(country), none;
    const SearchIndex::Searches searches = {&byName, &byCountry, &none, &none};
    EXPECT_TRUE(SearchIndex::canAnswer(searches));
    EXPECT_TRUE(index.prepare(contacts));
    index.search(searches);
    QList<qint64> numbers;
    contacts.forEach([&](qint64 number, const ContactRef &) {
        if (index.found(number))
            numbers << number;
    });
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}
} // namespace

// The index answers exactly as comparing each contact's text would, whatever sits beside a
// text in its block.
TEST(SearchIndexTest, FindsWhatComparingEachTextFinds)
{
    ContactCache contacts;
    const QStringList names = {"Ann", "Joana", "DANIEL", QString::fromUtf8("ÂNGELA"), "ab", "cd", "Strasse",
                               QString::fromUtf8("Straße"), QString(79, 'x') + "an", QString(80, 'x') + "an", "",
                               QString::fromUtf8("\U0001F600an")};
    // Many repeats of one country, so its texts are shared in the block.
    for (int i = 0; i < names.size(); ++i)
        contacts.insert(i + 1, contact(names[i], i % 2 ? "Portugal" : "Spain"));
    for (int i = 0; i < 600; ++i)
        contacts.insert(1000 + i, contact(QStringLiteral("Other %1").arg(i), "Portugal"));
    SearchIndex index;
    for (const QString typed : {"an", "AN", "bc", "b", "angela", "strasse", "x", "ss", "ann", "1", "r 59"}) {
        QList<qint64> expected;
        const TextSearch search(typed);
        contacts.forEach([&](qint64 number, const ContactRef &c) {
            if (search.foundIn(ListedPart(c.Name, listNameLength)))
                expected << number;
        });
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found(index, contacts, typed), expected) << typed.toStdString();
    }
    EXPECT_EQ(found(index, contacts, "ann", "portugal"), QList<qint64>{});
    EXPECT_EQ(found(index, contacts, "an", "SPAIN"), (QList<qint64>{1, 3})); // 9 holds "an" past what the list shows
}

// Contacts edited, added and removed after the index was built are searched as they are now.
TEST(SearchIndexTest, FollowsContactsChangedAfterItWasBuilt)
{
    ContactCache contacts;
    for (int i = 1; i <= 100; ++i)
        contacts.insert(i, contact(QStringLiteral("Maria %1").arg(i)));
    SearchIndex index;
    ASSERT_EQ(found(index, contacts, "maria 7"), (QList<qint64>{7, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79}));

    contacts.insert(7, contact("Pedro"));
    index.update(7, *contacts.find(7));
    contacts.insert(101, contact("Pedro Maria 7"));
    index.update(101, *contacts.find(101));
    contacts.remove(70);
    index.remove(70);
    EXPECT_EQ(found(index, contacts, "maria 7"), (QList<qint64>{71, 72, 73, 74, 75, 76, 77, 78, 79, 101}));
    EXPECT_EQ(found(index, contacts, "pedro"), (QList<qint64>{7, 101}));

    // Edited over and over: the index starts again from the contacts at the next search.
    for (int round = 0; round < 3000; ++round) {
        contacts.insert(1, contact(QStringLiteral("Round %1").arg(round)));
        index.update(1, *contacts.find(1));
    }
    EXPECT_EQ(found(index, contacts, "round 2999"), QList<qint64>{1});
    EXPECT_EQ(found(index, contacts, "round 2998"), QList<qint64>{});
}

// Built in slices while contacts change, added, edited and removed before and after the
// build reaches them, the index answers as one built at once over the contacts as they end.
TEST(SearchIndexTest, BuiltInSlicesAnswersAsBuiltAtOnce)
{
    ContactCache contacts;
    for (int i = 1; i <= 3000; ++i)
        contacts.insert(i, contact(QStringLiteral("Maria %1").arg(i), i % 3 ? "Spain" : "Portugal"));
    // Numbers far from the others are kept apart in the map and visited last.
    contacts.insert(-5, contact("Maria minus"));
    contacts.insert(50000000, contact("Maria far"));
    const auto set = [&](SearchIndex &index, qint64 number, const QString &name) {
        contacts.insert(number, contact(name, "Chile"));
        index.update(number, *contacts.find(number));
    };
    const auto drop = [&](SearchIndex &index, qint64 number) {
        contacts.remove(number);
        index.remove(number);
    };

    SearchIndex sliced;
    int slices = 0;
    while (!sliced.buildSome(contacts, 400)) {
        ++slices;
        const qint64 passed = slices * 400 - 10, ahead = slices * 400 + 10;
        set(sliced, passed, QStringLiteral("Pedro %1").arg(passed));
        set(sliced, ahead, QStringLiteral("Pedro %1").arg(ahead));
        drop(sliced, passed - 1);
        drop(sliced, ahead + 1);
        if (slices > 1) // the number dropped a slice ago, behind the build, comes back
            set(sliced, passed - 401, QStringLiteral("Pedro back %1").arg(passed - 401));
        set(sliced, 3000 + slices, QStringLiteral("Maria new %1").arg(slices));
    }
    EXPECT_GT(slices, 5);
    set(sliced, -5, "Pedro minus");
    set(sliced, 50000000, "Pedro far");
    ASSERT_TRUE(sliced.isBuilt());

    for (const auto &[name, country] : std::vector<std::pair<QString, QString>>{
             {"maria", ""}, {"pedro", ""}, {"pedro", "chile"}, {"maria 1", "portugal"}, {"new", ""}, {"far", ""},
             {"minus", ""}, {"back", ""}, {"39", ""}}) {
        SearchIndex atOnce;
        EXPECT_EQ(found(sliced, contacts, name, country), found(atOnce, contacts, name, country))
            << name.toStdString() << " " << country.toStdString();
    }
    EXPECT_EQ(found(sliced, contacts, "far").size(), 1);

    // A search that comes before the build is done finishes it.
    SearchIndex started, atOnce;
    ASSERT_FALSE(started.buildSome(contacts, 400));
    EXPECT_EQ(found(started, contacts, "pedro"), found(atOnce, contacts, "pedro"));
}

TEST(SearchIndexTest, LeavesSearchesWithAccentsOrNothingTypedToTheComparisonOfEachText)
{
    const TextSearch accented(QString::fromUtf8("ángela")), plain("angela"), none;
    EXPECT_FALSE(SearchIndex::canAnswer({&accented, &none, &none, &none}));
    EXPECT_FALSE(SearchIndex::canAnswer({&plain, &accented, &none, &none}));
    EXPECT_FALSE(SearchIndex::canAnswer({&none, &none, &none, &none}));
    EXPECT_TRUE(SearchIndex::canAnswer({&none, &none, &none, &plain}));
}
