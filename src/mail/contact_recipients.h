#pragma once

#include "mail_message.h"

class ContactStore;

// Recipients for the contact list's "E-mail" entries: contact names with addresses still to be
// typed (the contacts hold no e-mail address).
// The contact of the list's current row; empty when the list is empty.
QList<MailRecipient> CurrentContactRecipient(ContactStore &store);
// Every contact the list shows, in list order.
QList<MailRecipient> ListedContactRecipients(const ContactStore &store);
