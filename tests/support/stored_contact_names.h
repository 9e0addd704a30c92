#pragma once

#include "app_folder.h"
#include "contact_store.h"

#include <QStringList>

// The contact names in the tables of the program folder at folder, read as that program reads
// them, sorted.
inline QStringList StoredContactNames(const QString &folder)
{
    const QString running = AppFolder::path();
    AppFolder::setPath(folder);
    QStringList names;
    {
        ContactStore store;
        store.OpenContactTables();
        const int name = store.ClientDataSetPhotos().fieldIndex(QStringLiteral("Name"));
        store.ClientDataSetPhotos().forEachStoredRow([&](StoredRow row) { names << row.text(name).toString(); });
        store.Close();
    }
    AppFolder::setPath(running);
    names.sort();
    return names;
}
