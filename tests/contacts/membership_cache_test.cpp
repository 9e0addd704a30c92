/*
 * Checks MembershipCache against a plain std::map of live rows keyed by Order, changing both the
 * same way and comparing them with expectSame after each change. One test runs a scripted list of
 * puts and removes chosen for edge cases. Another runs 20,000 seeded random changes and then
 * checks that removed entries were dropped. The last checks that a copy keeps its rows, group
 * names and per-contact lists after the original is cleared and refilled.
 */
#include "membership_cache.h"

#include <QRandomGenerator>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {
// The model's view of one live row, keyed by its Order: the group text it was put with and the
// contact number it now belongs to.
struct Row
{
    QString group;
    qint64 contact = 0;
};
using Model = std::map<qint64, Row>; // live rows by Order

// Every live row reads back with its group and contact, removed rows are not found, the
// entries stay in Order, and each contact's rows are exactly the model's, in Order.
void expectSame(const MembershipCache &cache, const Model &model, const std::set<qint64> &contacts, const char *step)
{
    // Iteration may still yield entries marked deleted, so only entries without the flag are
    // counted against the model's size.
    size_t live = 0;
    // Starting at the lowest qint64 lets the first entry pass whatever its Order, negative
    // included.
    qint64 previous = std::numeric_limits<qint64>::min();
    for (const valoresDeTabelas &entry : cache) {
        // A strict less-than also fails on a repeated Order, so each Order may appear once among
        // all entries, deleted ones too.
        EXPECT_LT(previous, entry.Order) << step;
        previous = entry.Order;
        live += entry.deleted ? 0 : 1;
    }
    EXPECT_EQ(live, model.size()) << step;
    // The model is walked in key order, so each contact's list is built ascending and can be
    // compared to ordersOf as a whole.
    std::map<qint64, MembershipCache::Orders> ordersOf;
    for (const auto &[order, row] : model) {
        const valoresDeTabelas *entry = cache.find(order);
        // ASSERT returns from this function on a missing row, so the dereferences below never see
        // null.
        ASSERT_NE(entry, nullptr) << step << " row " << order;
        EXPECT_EQ(entry->OrderPhotos, row.contact) << step << " row " << order;
        EXPECT_EQ(cache.groupOf(*entry), row.group) << step << " row " << order;
        ordersOf[row.contact].append(order);
    }
    // Every tracked contact is checked, not only those with rows; for a contact with none,
    // ordersOf[contact] default-inserts an empty list, so hasRows must be false.
    for (qint64 contact : contacts) {
        EXPECT_EQ(cache.ordersOf(contact), ordersOf[contact]) << step << " contact " << contact;
        EXPECT_EQ(cache.hasRows(contact), !ordersOf[contact].isEmpty()) << step << " contact " << contact;
    }
}
} // namespace

// Each step changes the cache and a plain model alike; after each, both must agree.
TEST(MembershipCacheTest, RowsGroupsAndEachContactsRowsFollowEveryChange)
{
    // One scripted change. For Remove, group is null and contact is not used.
    struct Step
    {
        const char *what;
        enum { Put, Remove } kind;
        qint64 order;
        const char *group;
        qint64 contact;
    };
    const Step steps[] = {
        {"rows appended in Order", Step::Put, 10, "GROUP:\\Family", 1},
        {"a second row of the contact", Step::Put, 11, "GROUP:\\Work", 1},
        {"another contact", Step::Put, 12, "GROUP:\\Family", 2},
        {"a third row, far on", Step::Put, 20, "GROUP:\\Club", 1},
        {"a group named as no other", Step::Put, 21, "", 3},
        {"a middle row removed", Step::Remove, 11, nullptr, 1},
        {"removed twice", Step::Remove, 11, nullptr, 1},
        {"a row never cached", Step::Remove, 15, nullptr, 1},
        {"a removed row comes back to another contact", Step::Put, 11, "GROUP:\\Work", 2},
        {"a row moves to another contact", Step::Put, 10, "GROUP:\\Family", 3},
        {"a row changes group", Step::Put, 12, "GROUP:\\Club", 2},
        {"an older row seen for the first time", Step::Put, 5, "GROUP:\\Work", 1},
        {"and one between others", Step::Put, 13, "GROUP:\\Old", 3},
        {"the contact's last row removed", Step::Remove, 20, nullptr, 1},
        {"its row before that removed", Step::Remove, 5, nullptr, 1},
        {"a first row of a negative number", Step::Put, 30, "GROUP:\\Family", -4},
    };
    MembershipCache cache;
    Model model;
    // Contact 4 never gets a row, so its list must stay empty throughout; -4 gets its only row in
    // the last step.
    const std::set<qint64> contacts = {-4, 1, 2, 3, 4};
    for (const Step &step : steps) {
        if (step.kind == Step::Put) {
            cache.put(step.order, QString::fromUtf8(step.group), step.contact);
            model[step.order] = {QString::fromUtf8(step.group), step.contact};
        } else {
            // The result of remove must be true only when the model held that Order, so removing
            // twice and removing an Order never put both expect false.
            EXPECT_EQ(cache.remove(step.order), model.erase(step.order) == 1) << step.what;
        }
        expectSame(cache, model, contacts, step.what);
    }
}

// Thousands of random changes, with enough removals that the cache drops removed entries on
// the way, keep every contact's rows right.
TEST(MembershipCacheTest, RandomChangesKeepEveryContactsRows)
{
    // The fixed seed makes every run make the same changes.
    QRandomGenerator random(33);
    const QStringList groups = {"GROUP:\\A", "GROUP:\\B", "SENDALIX:\\C", ""};
    MembershipCache cache;
    Model model;
    std::set<qint64> contacts;
    qint64 nextOrder = 1;
    for (int change = 0; change < 20000; ++change) {
        const qint64 contact = random.bounded(300);
        contacts.insert(contact);
        const int kind = random.bounded(10);
        // Kinds 0 to 3 append a new Order, as does any change while the model is empty, so a
        // removal always has a row it could hit; kinds 4 to 7 remove, 8 and 9 put again.
        if (kind < 4 || model.empty()) {
            const qint64 order = nextOrder++;
            const QString &group = groups[random.bounded(groups.size())];
            cache.put(order, group, contact);
            model[order] = {group, contact};
        } else {
            // A row that exists or existed: removed, changed, or put back.
            const qint64 order = 1 + random.bounded(nextOrder - 1);
            if (kind < 8) {
                EXPECT_EQ(cache.remove(order), model.erase(order) == 1);
            } else {
                const QString &group = groups[random.bounded(groups.size())];
                cache.put(order, group, contact);
                model[order] = {group, contact};
            }
        }
    }
    expectSame(cache, model, contacts, "after the random changes");
    // Each appended Order made at most one entry, nextOrder - 1 in all; a size below that shows
    // some removed entries left the cache.
    EXPECT_LT(cache.size(), size_t(nextOrder - 1)) << "removed entries were never dropped";
}

// An undo step keeps a copy of the cache while the store rebuilds its own.
TEST(MembershipCacheTest, ACopyKeepsItsGroupNamesWhenTheCacheIsRebuilt)
{
    MembershipCache cache;
    cache.put(1, QStringLiteral("GROUP:\\Family"), 7);
    cache.put(2, QString(QStringLiteral("GROUP:\\Work")), 8);
    // The copy is taken before the clear, and the original then reuses Order 1 with another group
    // and contact.
    const MembershipCache copy = cache;
    cache.clear();
    cache.put(1, QStringLiteral("GROUP:\\Other"), 9);
    ASSERT_NE(copy.find(2), nullptr);
    EXPECT_EQ(copy.groupOf(*copy.find(1)), QStringLiteral("GROUP:\\Family"));
    EXPECT_EQ(copy.groupOf(*copy.find(2)), QStringLiteral("GROUP:\\Work"));
    EXPECT_EQ(copy.ordersOf(8), MembershipCache::Orders{2});
    MembershipCache again = copy;
    again.put(3, QStringLiteral("GROUP:\\Work"), 8);
    // A group text the copied cache already knows must give a new row the same stored group as the
    // older row with that text.
    EXPECT_EQ(again.find(3)->group, again.find(2)->group);
}
