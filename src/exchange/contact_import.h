#pragma once

#include "import_duplicates.h"
#include "row_source.h"
#include "sheet_table.h"

#include <QStringList>
#include <vector>

class ContactStore;
class ProgressDisplay;

// Appends one contact per row of a sheet or text file, filling its fields from the columns
// whose mapping label names them, in the group given or the one a group column names. Writes
// are grouped in batches; the progress window shows how far it went and can stop it.
class ContactImport {
public:
    // What the counting pass saw: for each row read, a fingerprint of its name and number
    // (marked where the row noted a contact not seen before), and the contacts noted, those
    // present first, then the rows' in file order.
    struct CountedRows {
        std::vector<quint64> rows;
        ImportDuplicates noted;
        qsizetype presentNoted = 0;
    };
    struct Settings {
        // One label per column, in column order.
        QStringList mappingLabels;
        // The target list as shown, in the order of targetWords.
        QStringList targets;
        // The group of every row, unless a column is mapped to the group: then each row's own,
        // this one only for an empty cell.
        QString groupName;
        // Text files join several columns of one field with a blank; sheets keep the last.
        bool joinRepeatedColumns = true;
        // The contacts present, which grows with the contacts the import notes; none: no check.
        ImportDuplicates *duplicates = nullptr;
        // The counting pass over the same source, when there was one: while the rows read as it
        // read them, its verdicts stand, and the duplicates are not noted again.
        const CountedRows *counted = nullptr;
        // Whether a row matching a present contact is left out or added all the same.
        bool skipPresent = true;
        // The rows the source holds when known (a text file once counted), 0 when not: the
        // memory they will take is made ready at once.
        qint64 expectedRows = 0;
    };
    struct Result {
        int imported = 0;
        // Left out as already present.
        int skipped = 0;
        // Left out for having no name.
        int refused = 0;
        bool cancelled = false;
        // A contact could not be saved; the rows before it stay.
        bool failed = false;
        // The rest of the file could not be read; the rows before it stay.
        bool unread = false;
    };

    static constexpr int rowsPerBatch = 10000;

    // The fields an import fills, in English, "none" first: the target list is their translation.
    static const QStringList &targetWords();
    // Whether some column is mapped to the name or a part of it, written exactly as the target
    // list writes it.
    static bool hasNameColumn(const Settings &settings);
    // How many named rows match a contact in duplicates or an earlier row of the file.
    static int countPresent(const SheetTable &table, const Settings &settings, ImportDuplicates duplicates,
        CountedRows *counted = nullptr);
    static int countPresent(RowSource &rows, const Settings &settings, ImportDuplicates duplicates,
        CountedRows *counted = nullptr);
    static Result run(
        ContactStore &store, const SheetTable &table, const Settings &settings, ProgressDisplay &progress);
    static Result run(
        ContactStore &store, RowSource &rows, const Settings &settings, ProgressDisplay &progress);
};
