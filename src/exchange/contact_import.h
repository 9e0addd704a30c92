#pragma once

#include "row_source.h"
#include "sheet_table.h"

#include <QStringList>

class ContactStore;
class ProgressDisplay;

// Appends one contact per row of a sheet or text file, filling the name and the mobile number
// from the columns whose mapping label names them, in the group given. Writes are grouped in
// batches; the progress window shows how far it went and can stop it.
class ContactImport {
public:
    struct Settings {
        // One label per column, in column order.
        QStringList mappingLabels;
        // The target list as shown: nothing, the name, the mobile number; card files add the
        // country prefix and the country.
        QStringList targets;
        QString groupName;
        // Text files join several columns of one field with a blank; sheets keep the last.
        bool joinRepeatedColumns = true;
    };
    struct Result {
        int imported = 0;
        bool cancelled = false;
        // A contact could not be saved; the rows before it stay.
        bool failed = false;
        // The rest of the file could not be read; the rows before it stay.
        bool unread = false;
    };

    static constexpr int rowsPerBatch = 10000;

    // Whether some column is mapped to the name, written exactly as the target list writes it.
    static bool hasNameColumn(const Settings &settings);
    static Result run(
        ContactStore &store, const SheetTable &table, const Settings &settings, ProgressDisplay &progress);
    static Result run(
        ContactStore &store, RowSource &rows, const Settings &settings, ProgressDisplay &progress);
};
