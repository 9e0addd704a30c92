/*
 * Walks the contact list's dataset row by row for the exports and reads fields of its current row;
 * a contact's name and country are looked up in the contact cache by the row's OrderPhotos value.
 */
#include "listed_rows.h"

#include "contact_store.h"

void ListedRows::forEach(const std::function<bool()> &visit)
{
    DataSet &table = m_store.ClientDataSetNamesGroups();
    if (!table.isActive())
        return;
    const DataSet::Bookmark remembered = table.bookmark();
    table.disableControls();
    struct Restore {
        DataSet &table;
        DataSet::Bookmark bookmark;
        // Runs on a break, a normal end or an exception from visit alike: the list returns to the
        // remembered row only while that row is still valid, and its controls are enabled in every
        // case.
        ~Restore()
        {
            if (table.bookmarkValid(bookmark))
                table.gotoBookmark(bookmark);
            table.enableControls();
        }
    } restore { table, remembered };
    for (table.first(); !table.eof(); table.next()) {
        if (!visit())
            break;
    }
}

QString ListedRows::text(const QString &field) const
{
    DataSet &table = m_store.ClientDataSetNamesGroups();
    if (field == QLatin1String("Name") || field == QLatin1String("countryName")) {
        const QVariant contact = table.value(QStringLiteral("OrderPhotos"));
        // A row whose OrderPhotos is null or names no cached contact gives an empty text.
        const auto found = contact.isNull() ? std::nullopt : m_store.contactCache().find(contact.toLongLong());
        if (!found)
            return {};
        return field == QLatin1String("Name") ? found->Name : found->countryName;
    }
    return table.value(field).toString();
}
