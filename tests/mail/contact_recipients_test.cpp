/*
 * Checks the two recipient lists the contact list offers for e-mail: the current row's contact,
 * and every listed contact once. It does so on an empty store and on a store of two contacts, one
 * of them in two groups. Every recipient carries a name and no address, which names() checks while
 * it collects the names.
 */
#include "contact_recipients.h"
#include "contact_store.h"
#include "scripted_dialogs.h"
#include "temp_app_folder.h"

#include <gtest/gtest.h>

namespace {

QStringList names(const QList<MailRecipient> &recipients)
{
    QStringList result;
    for (const MailRecipient &recipient : recipients) {
        EXPECT_TRUE(recipient.address.isEmpty());
        result << recipient.name;
    }
    return result;
}

}

// The list's "E-mail" entries: the current row's contact, or each listed contact once.
TEST(ContactRecipientsTest, CurrentContactOrEveryListedContactOnce)
{
    TempAppFolder folder;
    ScriptedDialogs dialogs;
    ContactStore store;
    store.OpenContactTables();
    store.BuildMembershipCache();
    store.BuildContactCache();
    store.RefreshList();
    // With no contacts, both lists come back empty rather than holding a blank recipient.
    EXPECT_TRUE(CurrentContactRecipient(store).isEmpty());
    EXPECT_TRUE(ListedContactRecipients(store).isEmpty());

    const qint64 ana = store
                           .AppendContact({ QStringLiteral("Ana Silva"), "912345678", "351", "Portugal" },
                               QStringLiteral("Family"))
                           .value_or(-1);
    store.AppendContact(
        { QStringLiteral("Bea Lima"), "913345678", "351", "Portugal" }, QStringLiteral("Work"));
    // Ana now belongs to both Family and Work, yet the listed recipients below still name her only
    // once.
    ASSERT_TRUE(store.AddMembership(ana, QStringLiteral("Work")));
    store.RefreshList();

    EXPECT_EQ(names(ListedContactRecipients(store)),
        QStringList({ QStringLiteral("Ana Silva"), QStringLiteral("Bea Lima") }));
    // first() and last() move the current row, and that row alone decides the single recipient.
    store.ClientDataSetNamesGroups().first();
    EXPECT_EQ(names(CurrentContactRecipient(store)), QStringList { QStringLiteral("Ana Silva") });
    store.ClientDataSetNamesGroups().last();
    EXPECT_EQ(names(CurrentContactRecipient(store)), QStringList { QStringLiteral("Bea Lima") });
}
