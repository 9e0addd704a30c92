#pragma once

#include "contact_store.h"

#include <QSet>
#include <QString>

// The contacts already present, known by name and international number with case and spacing
// ignored, so that importing a file again can leave out what the first import added.
class ImportDuplicates {
public:
    ImportDuplicates() = default;
    // Every contact the store holds.
    static ImportDuplicates of(const ContactStore &store);

    bool contains(const ContactStore::ContactFields &fields) const;
    void add(const ContactStore::ContactFields &fields);

private:
    QSet<QString> m_keys;
};
