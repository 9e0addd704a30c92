/*
 * Builds mail recipients from contacts: the current row of the names-and-groups data set, or each
 * contact in the visible set. Each recipient gets its cached name and an empty address.
 */
#include "contact_recipients.h"

#include "contact_store.h"

namespace {
MailRecipient recipientFor(const ContactStore &store, qint64 contact)
{
    const auto data = store.contactCache().find(contact);
    // A contact missing from the cache still yields a recipient, with an empty name.
    return MailRecipient { data ? data->Name : QString(), QString() };
}
}

QList<MailRecipient> CurrentContactRecipient(ContactStore &store)
{
    DataSet &rows = store.ClientDataSetNamesGroups();
    if (!rows.isActive() || rows.isEmpty())
        return {};
    return { recipientFor(store, rows.value(QStringLiteral("OrderPhotos")).toLongLong()) };
}

QList<MailRecipient> ListedContactRecipients(const ContactStore &store)
{
    QList<MailRecipient> recipients;
    const VisibleSet &listed = store.visibleSet();
    for (int i = 0; i < listed.count(); ++i)
        recipients << recipientFor(store, listed.at(i).contact);
    return recipients;
}
