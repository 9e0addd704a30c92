#pragma once

#include "contact_store.h"
#include "text_key_set.h"

#include <QString>
#include <string>

// The contacts already present, known by name and international number with case and spacing
// ignored, so that importing a file again can leave out what the first import added.
class ImportDuplicates {
public:
    ImportDuplicates() = default;
    // Every contact the store holds.
    static ImportDuplicates of(const ContactStore &store);

    // Notes the contact; false when an equal one was noted before.
    bool insert(const ContactStore::ContactFields &fields);
    // How many different contacts are noted.
    qsizetype size() const { return m_keys.size(); }
    size_t bytesHeld() const { return m_keys.bytesHeld(); }
    // The first count contacts noted, as a set of their own.
    ImportDuplicates firstNoted(qsizetype count) const;

private:
    bool insert(const QString &name, const QString &countryPrefix, const QString &number);

    TextKeySet m_keys;
    // The key being built and the prefix being read, kept so that their memory is reused.
    std::u16string m_key;
    std::u16string m_prefix;
};
