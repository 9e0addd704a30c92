#pragma once

#include "contact_store.h"

#include <QList>

// The contacts the list shows now (the group shown, the search result, or all), in list order,
// each once, with the texts the contact table holds.
QList<ContactStore::ContactFields> VisibleContacts(const ContactStore &store);
