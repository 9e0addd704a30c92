#include "import_duplicates.h"

#include <gtest/gtest.h>

namespace {

// Two contacts are one when their names differ only in letter case and blanks and their numbers
// only in spacing and in how the country prefix is written.
TEST(ImportDuplicatesTest, ContactsMatchByFoldedNameAndNationalNumber)
{
    const struct {
        ContactStore::ContactFields first;
        ContactStore::ContactFields second;
        bool same;
    } cases[] = {
        { { "Ana", "912", "", "" }, { "ANA  ", "912", "", "" }, true },
        { { "Ángela Núñez", "912", "", "" }, { "ÁNGELANÚÑEZ", "912", "", "" }, true },
        { { "José", "912", "", "" }, { "Jose", "912", "", "" }, false },
        { { "Ana\u00a0Rita", "912", "", "" }, { "ana\trita", "912", "", "" }, true },
        // Letters beyond Latin-1, alone and beside Latin-1 ones folding outside it (µ to Greek mu).
        { { "Νίκος", "912", "", "" }, { "ΝΊΚΟΣ", "912", "", "" }, true },
        { { "Иван", "912", "", "" }, { "иван", "912", "", "" }, true },
        { { "µ Ana", "912", "", "" }, { "Μana", "912", "", "" }, true },
        { { "Νίκος", "912", "", "" }, { "Νίκου", "912", "", "" }, false },
        { { "Ana", "+351 912", "351", "" }, { "Ana", "912", "", "" }, true },
        { { "Ana", "00351-912", "+351", "" }, { "Ana", "(912)", "351", "" }, true },
        { { "Ana", "+34 912", "351", "" }, { "Ana", "912", "351", "" }, false },
        { { "Ana", "+351912", "", "" }, { "Ana", "912", "351", "" }, false },
        { { "Ana", "912", "", "" }, { "Ana", "913", "", "" }, false },
        // Spacing in numbers, in Latin-1 and beyond it; a blank beyond Latin-1 in a name.
        { { "Ana", "912\u00a0345.678", "", "" }, { "Ana", "912 (345) 678", "", "" }, true },
        { { "Ana", "912\u2003345", "", "" }, { "Ana", "912345", "", "" }, true },
        { { "Ana\u2003Rita", "912", "", "" }, { "ana rita", "912", "", "" }, true },
        { { "Ana", "912/345", "", "" }, { "Ana", "912345", "", "" }, false },
        { { "Ana", "+ 351 912", "3 5 1", "" }, { "Ana", "912", "", "" }, true },
        // The name and the number stay apart.
        { { "Ana1", "23", "", "" }, { "Ana", "123", "", "" }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.first.Name + u'/' + c.second.Name + u'/' + c.first.PhoneMobile).toStdString());
        ImportDuplicates present;
        EXPECT_TRUE(present.insert(c.first));
        EXPECT_EQ(present.insert(c.second), !c.same);
        EXPECT_FALSE(present.insert(c.first));
    }
}

// The counting pass works on a copy: what it notes must not reach the set the import then uses.
// Enough keys to fill several blocks and grow the table many times.
TEST(ImportDuplicatesTest, ManyKeysAndCopiesStayApart)
{
    constexpr int count = 60000;
    const auto contact = [](int i) {
        return ContactStore::ContactFields { QStringLiteral("Contact %1 %2").arg(i).arg(QString(i % 50, u'x')),
            QString::number(910000000 + i), "351", "" };
    };
    ImportDuplicates present;
    for (int i = 0; i < count; i += 2)
        ASSERT_TRUE(present.insert(contact(i))) << i;
    ImportDuplicates copy = present;
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(copy.insert(contact(i)), i % 2 == 1) << i;
    for (int i = 1; i < count; i += 2)
        ASSERT_TRUE(present.insert(contact(i))) << i;
    for (int i = 0; i < count; ++i)
        ASSERT_FALSE(present.insert(contact(i))) << i;
}

} // namespace
