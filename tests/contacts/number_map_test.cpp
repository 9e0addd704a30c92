#include "number_map.h"

#include <QString>
#include <gtest/gtest.h>

TEST(NumberMapTest, FindsEveryNumberWhereverItIsKept)
{
    NumberMap<QString> map;
    map.reserve(1'000'000'000'000, 3); // far beyond a few entries: no room is made for it
    // Far and negative numbers first, then the run of small ones grows the vector over 3000.
    const qint64 odd[] = {3000, 1'000'000'000'000, -3};
    for (qint64 number : odd)
        map.insert(number, QString::number(number));
    for (qint64 number = 1; number <= 3001; ++number) {
        if (number != 3000)
            map.insert(number, QString::number(number));
    }
    EXPECT_EQ(map.size(), 3001 + 2);
    for (qint64 number : {qint64(1), qint64(2999), qint64(3000), qint64(3001), qint64(1'000'000'000'000), qint64(-3)})
        EXPECT_EQ(map.value(number), QString::number(number)) << number;
    EXPECT_FALSE(map.contains(0));
    EXPECT_FALSE(map.contains(3002));

    EXPECT_TRUE(map.remove(3000));
    EXPECT_FALSE(map.remove(3000));
    EXPECT_FALSE(map.contains(3000));
    map[3000] = QStringLiteral("again");
    EXPECT_EQ(map.value(3000), QStringLiteral("again"));
    EXPECT_EQ(map.size(), 3001 + 2);

    map.clear();
    EXPECT_EQ(map.size(), 0);
    EXPECT_FALSE(map.contains(1));
}
