#include "contact_import.h"

#include "contact_store.h"
#include "heap_warm_up.h"
#include "import_duplicates.h"
#include "progress_display.h"

#include <QCoreApplication>
#include <QHashFunctions>
#include <QSignalBlocker>
#include <cstring>
#include <optional>

namespace {

enum Target {
    NameTarget = 1,
    MobileTarget,
    PrefixTarget,
    CountryTarget,
    GroupTarget,
    FirstNameTarget,
    MiddleNameTarget,
    LastNameTarget
};

constexpr int breatheEveryRows = 100; // the windows repaint and the cancel button answers this often
// Rows handed to the store at once: a multiple of the rows the table files write per statement.
constexpr size_t rowsPerAppend = 1024;

QList<int> targetIndexes(const ContactImport::Settings &settings)
{
    QList<int> indexes;
    for (const QString &label : settings.mappingLabels) {
        int found = -1;
        for (int i = 0; i < settings.targets.size() && found < 0; ++i) {
            if (label.compare(settings.targets.at(i), Qt::CaseInsensitive) == 0)
                found = i;
        }
        indexes << found;
    }
    return indexes;
}

// An empty cell adds nothing to a joined field, not even the blank.
void fill(QString &field, const QString &value, bool join)
{
    if (join && value.isEmpty())
        return;
    if (join && !field.isEmpty())
        field += QLatin1Char(' ') + value;
    else
        field = value;
}

QString groupValue(const QString &cell)
{
    static const QString prefix = QStringLiteral("GROUP:\\");
    return cell.startsWith(prefix) ? cell : prefix + cell;
}

// One row's contact and group. A full name wins over its parts, so a file holding both does
// not name its contacts twice.
struct Row {
    ContactStore::ContactFields fields;
    QString group;
};

Row rowOf(const QStringList &cells, const QList<int> &targets, const ContactImport::Settings &settings,
    const QString &defaultGroup)
{
    Row row;
    QString parts[3];
    bool grouped = false;
    QString group;
    static const QString missing;
    for (int column = 0; column < targets.size(); ++column) {
        // Read in place: a copy would count references up and down for every cell.
        const QString &value = column < cells.size() ? cells.at(column) : missing;
        const bool join = settings.joinRepeatedColumns;
        switch (targets.at(column)) {
        case NameTarget: fill(row.fields.Name, value, join); break;
        case MobileTarget: fill(row.fields.PhoneMobile, value, join); break;
        case PrefixTarget: fill(row.fields.countryPrefix, value, join); break;
        case CountryTarget: fill(row.fields.countryName, value, join); break;
        case GroupTarget:
            grouped = true;
            group = value.trimmed();
            break;
        case FirstNameTarget:
        case MiddleNameTarget:
        case LastNameTarget: fill(parts[targets.at(column) - FirstNameTarget], value, true); break;
        default: break;
        }
    }
    if (row.fields.Name.isEmpty()) {
        QStringList given;
        for (const QString &part : parts) {
            if (!part.isEmpty())
                given << part;
        }
        row.fields.Name = given.join(QLatin1Char(' '));
    }
    // An empty group cell would leave the contact in no group the user can see.
    row.group = grouped && !group.isEmpty() ? groupValue(group) : defaultGroup;
    return row;
}

quint64 mixed(quint64 hash, quint64 word)
{
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ULL;
    return hash ^ (hash >> 29);
}

// A row's name and number as a 64-bit number, four characters a step, from a seed drawn for
// each run of the program: rows that differ there give the same one only by rare chance. The
// lowest bit is left for a mark.
quint64 fingerprintOf(const ContactStore::ContactFields &fields)
{
    static const quint64 seed = QHashSeed::globalSeed();
    quint64 hash = seed;
    for (const QString *text : { &fields.Name, &fields.countryPrefix, &fields.PhoneMobile }) {
        const QChar *units = text->constData();
        const qsizetype size = text->size();
        // The length keeps "ab" and "c" apart from "a" and "bc".
        hash = mixed(hash, quint64(size));
        qsizetype i = 0;
        for (; i + 4 <= size; i += 4) {
            quint64 word = 0;
            std::memcpy(&word, units + i, sizeof word);
            hash = mixed(hash, word);
        }
        quint64 rest = 0;
        std::memcpy(&rest, units + i, size_t(size - i) * sizeof(char16_t));
        hash = mixed(hash, rest);
    }
    return hash & ~quint64(1);
}

// Whether each row read, in order, matches a contact present or an earlier row. While the rows
// read as the counting pass read them, its verdicts stand; from the first that does not, the
// contacts it noted up to there are taken over and each row is checked by its own key.
class PresentCheck {
public:
    PresentCheck(ImportDuplicates *duplicates, const ContactImport::CountedRows *counted)
        : m_duplicates(duplicates)
        , m_counted(duplicates ? counted : nullptr)
    {
    }

    // Takes the next row read, named or not; whether it is named and matches.
    bool matches(const ContactStore::ContactFields &fields)
    {
        if (!m_duplicates)
            return false;
        if (m_counted) {
            const size_t row = m_row++;
            if (row < m_counted->rows.size() && (m_counted->rows[row] & ~quint64(1)) == fingerprintOf(fields)) {
                const bool noted = (m_counted->rows[row] & 1) != 0;
                m_noted += noted ? 1 : 0;
                return !fields.Name.isEmpty() && !noted;
            }
            *m_duplicates = m_counted->noted.firstNoted(m_counted->presentNoted + m_noted);
            m_counted = nullptr;
        }
        return !fields.Name.isEmpty() && !m_duplicates->insert(fields);
    }

private:
    ImportDuplicates *m_duplicates;
    const ContactImport::CountedRows *m_counted;
    size_t m_row = 0;
    qsizetype m_noted = 0;
};

// The rows of a table already read.
class TableRows final : public RowSource {
public:
    explicit TableRows(const SheetTable &table)
        : m_table(table)
    {
    }
    bool next(QStringList &row) override
    {
        if (m_done >= m_table.rows.size())
            return false;
        row = m_table.rows[m_done++];
        return true;
    }
    int percentDone() const override
    {
        return m_table.rows.empty() ? 100 : int(m_done * 100 / m_table.rows.size());
    }
    bool failed() const override { return false; }

private:
    const SheetTable &m_table;
    size_t m_done = 0;
};

} // namespace

const QStringList &ContactImport::targetWords()
{
    static const QStringList words = { QStringLiteral("none"), QStringLiteral("Name"),
        QStringLiteral("Mobile Phone"), QStringLiteral("Prefix"), QStringLiteral("Country"),
        QStringLiteral("Group"), QStringLiteral("First Name"), QStringLiteral("Middle Name"),
        QStringLiteral("Last Name") };
    return words;
}

int ContactImport::countPresent(
    const SheetTable &table, const Settings &settings, ImportDuplicates duplicates, CountedRows *counted)
{
    TableRows rows(table);
    return countPresent(rows, settings, std::move(duplicates), counted);
}

int ContactImport::countPresent(
    RowSource &rows, const Settings &settings, ImportDuplicates duplicates, CountedRows *counted)
{
    const QList<int> targets = targetIndexes(settings);
    const qsizetype presentNoted = duplicates.size();
    std::vector<quint64> fingerprints;
    int present = 0;
    QStringList cells;
    while (rows.next(cells)) {
        const Row row = rowOf(cells, targets, settings, QString());
        const bool noted = !row.fields.Name.isEmpty() && duplicates.insert(row.fields);
        if (!row.fields.Name.isEmpty() && !noted)
            ++present;
        if (counted)
            fingerprints.push_back(fingerprintOf(row.fields) | (noted ? 1 : 0));
    }
    if (counted)
        *counted = { std::move(fingerprints), std::move(duplicates), presentNoted };
    return present;
}

bool ContactImport::hasNameColumn(const Settings &settings)
{
    for (const int target : { NameTarget, FirstNameTarget, MiddleNameTarget, LastNameTarget }) {
        if (settings.targets.size() > target && settings.mappingLabels.contains(settings.targets.at(target)))
            return true;
    }
    return false;
}

ContactImport::Result ContactImport::run(
    ContactStore &store, const SheetTable &table, const Settings &settings, ProgressDisplay &progress)
{
    TableRows rows(table);
    Settings counted = settings;
    counted.expectedRows = qint64(table.rows.size());
    return run(store, rows, counted, progress);
}

ContactImport::Result ContactImport::run(
    ContactStore &store, RowSource &rows, const Settings &settings, ProgressDisplay &progress)
{
    Result result;
    const QList<int> targets = targetIndexes(settings);
    const QString defaultGroup = QStringLiteral("GROUP:\\") + settings.groupName;
    size_t done = 0;
    progress.setSource([&] { return rows.percentDone(); });
    progress.show();
    // The list, the editing panel and the status line follow once at the end instead of after
    // every row.
    DataSet &memberships = store.ClientDataSetNamesGroups();
    DataSet &contacts = store.ClientDataSetPhotos();
    std::optional<QSignalBlocker> quiet(std::in_place, store);
    memberships.disableControls();
    contacts.disableControls();
    store.beginBulkAppend();
    // Memory faulted in page by page costs more than the writing; it is mapped in at once. The
    // tables' own estimates leave room enough for the duplicate keys, the rows on their way and
    // the caches rebuilt at the end (measured at a million rows): more would only raise the peak.
    // Keys the counting pass noted are held already, so their room is not mapped in again.
    const size_t expected = size_t(std::max<qint64>(settings.expectedRows, 0));
    const qint64 perRow = std::max<qint64>(contacts.memoryPerRow() + memberships.memoryPerRow(), 0);
    const size_t counted = settings.counted ? settings.counted->noted.bytesHeld() : 0;
    WarmUpHeap(expected * size_t(perRow) - std::min(counted, expected * size_t(perRow)));
    contacts.expectAppends(expected);
    memberships.expectAppends(expected);
    store.beginBulk();
    // Rows go to the store in runs, each written all or none.
    std::vector<ContactStore::ContactFields> pending;
    pending.reserve(rowsPerAppend);
    QString pendingGroup;
    const auto flush = [&] {
        if (pending.empty())
            return true;
        const int before = result.imported;
        if (!store.BulkAppendContacts(pending, pendingGroup)) {
            result.failed = true;
            return false;
        }
        result.imported += int(pending.size());
        pending.clear();
        if (result.imported / rowsPerBatch != before / rowsPerBatch) {
            store.endBulk();
            store.beginBulk();
        }
        return true;
    };
    PresentCheck present(settings.duplicates, settings.counted);
    QStringList cells;
    for (; rows.next(cells); ++done) {
        if (done > 0 && done % breatheEveryRows == 0) {
            progress.tick();
            QCoreApplication::processEvents();
            if (progress.cancelled()) {
                result.cancelled = true;
                break;
            }
        }
        Row row = rowOf(cells, targets, settings, defaultGroup);
        const bool matches = present.matches(row.fields);
        // A row without a name is left out.
        if (row.fields.Name.isEmpty()) {
            ++result.refused;
            continue;
        }
        if (matches && settings.skipPresent) {
            ++result.skipped;
            continue;
        }
        if ((row.group != pendingGroup || pending.size() >= rowsPerAppend) && !flush())
            break;
        pendingGroup = row.group;
        pending.push_back(std::move(row.fields));
    }
    // The rows read before a cancel are kept too.
    if (!result.failed && flush() && !result.cancelled)
        result.unread = rows.failed();
    store.endBulk();
    contacts.enableControls();
    memberships.enableControls();
    quiet.reset();
    progress.close();
    progress.setSource(nullptr);
    store.endBulkAppend();
    return result;
}
