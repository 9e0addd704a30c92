#pragma once

#include <QString>
#include <QVector>

class ContactStore;

// Writes the rows the contact list holds, in its order, into a new .xlsx workbook of one sheet:
// one column per visible column of the list under its title, every cell as text.
class WorkbookExport {
public:
    struct Column {
        QString title;
        QString field;
    };

    // Replaces the file at path only once the whole workbook is written; false with the reason
    // when it cannot be written.
    static bool write(ContactStore &store, const QVector<Column> &columns, const QString &sheetName,
        const QString &path, QString *error);
};
