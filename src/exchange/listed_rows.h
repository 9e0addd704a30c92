#pragma once

#include <QString>
#include <functional>

class ContactStore;

// The rows the contact list holds, in its order, as the exports read them.
class ListedRows {
public:
    explicit ListedRows(ContactStore &store)
        : m_store(store)
    {
    }

    // Visits every listed row with the list display detached; the list returns to its row
    // afterwards whatever happened. visit returns false to stop.
    void forEach(const std::function<bool()> &visit);
    // A field of the current row by name. A contact's name and country come whole from the
    // contact, not cut to the list's column widths.
    QString text(const QString &field) const;

private:
    ContactStore &m_store;
};
