/*
 * Copies the contact texts for each listed row, in list order, and skips rows whose contact is no
 * longer in the contact cache.
 */
#include "visible_contacts.h"

QList<ContactStore::ContactFields> VisibleContacts(const ContactStore &store)
{
    const VisibleSet &visible = store.visibleSet();
    QList<ContactStore::ContactFields> contacts;
    contacts.reserve(visible.count());
    for (int i = 0; i < visible.count(); ++i) {
        const auto contact = store.contactCache().find(visible.at(i).contact);
        if (contact)
            contacts.append(
                { contact->Name, contact->PhoneMobile, contact->countryPrefix, contact->countryName });
    }
    return contacts;
}
