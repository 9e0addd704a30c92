#include "contact_import.h"

#include "contact_store.h"
#include "progress_display.h"

#include <QCoreApplication>
#include <QSignalBlocker>
#include <optional>

namespace {

enum Target { NameTarget = 1, MobileTarget = 2, PrefixTarget = 3, CountryTarget = 4 };

constexpr int breatheEveryRows = 100; // the windows repaint and the cancel button answers this often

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

bool ContactImport::hasNameColumn(const Settings &settings)
{
    return settings.targets.size() > NameTarget
        && settings.mappingLabels.contains(settings.targets.at(NameTarget));
}

ContactImport::Result ContactImport::run(
    ContactStore &store, const SheetTable &table, const Settings &settings, ProgressDisplay &progress)
{
    TableRows rows(table);
    return run(store, rows, settings, progress);
}

ContactImport::Result ContactImport::run(
    ContactStore &store, RowSource &rows, const Settings &settings, ProgressDisplay &progress)
{
    Result result;
    const QList<int> targets = targetIndexes(settings);
    const QString group = QStringLiteral("GROUP:\\") + settings.groupName;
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
    store.beginBulk();
    // Rows go to the store in small runs, each written all or none.
    std::vector<ContactStore::ContactFields> pending;
    const auto flush = [&] {
        if (pending.empty())
            return true;
        const int before = result.imported;
        if (!store.BulkAppendContacts(pending, group)) {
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
    QStringList row;
    for (; rows.next(row); ++done) {
        if (done > 0 && done % breatheEveryRows == 0) {
            if (!flush())
                break;
            progress.tick();
            QCoreApplication::processEvents();
            if (progress.cancelled()) {
                result.cancelled = true;
                break;
            }
        }
        ContactStore::ContactFields fields;
        for (int column = 0; column < targets.size(); ++column) {
            const QString value = column < row.size() ? row.at(column) : QString();
            if (targets.at(column) == NameTarget)
                fill(fields.Name, value, settings.joinRepeatedColumns);
            else if (targets.at(column) == MobileTarget)
                fill(fields.PhoneMobile, value, settings.joinRepeatedColumns);
            else if (targets.at(column) == PrefixTarget)
                fill(fields.countryPrefix, value, settings.joinRepeatedColumns);
            else if (targets.at(column) == CountryTarget)
                fill(fields.countryName, value, settings.joinRepeatedColumns);
        }
        // A row without a name is left out and not counted.
        if (!fields.Name.isEmpty())
            pending.push_back(std::move(fields));
    }
    if (!result.failed && !result.cancelled) {
        flush();
        result.unread = rows.failed();
    }
    store.endBulk();
    contacts.enableControls();
    memberships.enableControls();
    quiet.reset();
    progress.close();
    progress.setSource(nullptr);
    store.endBulkAppend();
    return result;
}
