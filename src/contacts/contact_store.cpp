#include "contact_store.h"

#include "app_folder.h"
#include "clock.h"
#include "dialogs.h"
#include "group_value.h"
#include "text_helpers.h"
#include "translator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <optional>

namespace {
// Membership table fields (the last six are calculated from the contact cache).
enum GroupsField { G_Order, G_Group, G_OrderPhotos, G_Name, G_countryPrefix, G_PhoneMobile, G_UID,
                   G_ModificationTime, G_countryName };

constexpr int stampEveryRows = 256; // rows of a bulk append that share one time stamp
// Contact numbers the search index is built over at one idle moment: about 10 ms of work, so
// typing and painting go on while a million contacts are indexed.
constexpr size_t searchIndexSlice = 20000;

QVector<FieldDef> photosFields()
{
    return {{"Ordem", FieldType::AutoInc},         {"Name", FieldType::Text, 255},
            {"PhoneMobile", FieldType::Text, 30},  {"countryPrefix", FieldType::Text, 5},
            {"UID", FieldType::Text, 36},          {"ModificationTime", FieldType::DateTime},
            {"countryName", FieldType::Text, 40}};
}

QVector<FieldDef> namesGroupsFields()
{
    return {{"Order", FieldType::AutoInc},
            {"Group", FieldType::Text, 255},
            {"OrderPhotos", FieldType::Integer},
            {"Name", FieldType::Text, listNameLength, true},
            {"countryPrefix", FieldType::Text, 20, true},
            {"PhoneMobile", FieldType::Text, 255, true},
            {"UID", FieldType::Text, 36, true},
            {"ModificationTime", FieldType::DateTime, 0, true},
            {"countryName", FieldType::Text, listCountryLength, true}};
}
} // namespace

ContactStore::ContactStore(QObject *parent)
    : QObject(parent), m_photos(QStringLiteral("ClientDataSetPhotos"), photosFields()),
      m_namesGroups(QStringLiteral("ClientDataSetNamesGroups"), namesGroupsFields()), m_photosFile(m_photos),
      m_namesGroupsFile(m_namesGroups), m_contactCache(&m_photos.storedColumns())
{
    m_photos.setStorage(&m_photosFile);
    m_namesGroups.setStorage(&m_namesGroupsFile);
    m_searchIndexIdleBuild.setInterval(0);
    connect(&m_searchIndexIdleBuild, &QTimer::timeout, this, &ContactStore::buildSearchIndexSlice);
    // Heap memory a contact row takes with its texts and its contact cache entry, and a
    // membership row with its share of the contacts' chains (measured on typical tables, kept a
    // little low: what is warmed up and not used stays resident). The membership cache is
    // mapped in by itself once large, and while small it fits in what the contact table's
    // warm-up leaves over.
    m_photosFile.setMemoryPerRow(256);
    m_namesGroupsFile.setMemoryPerRow(80);
    defineHooks();
}

ContactStore::~ContactStore() = default;

void ContactStore::defineHooks()
{
    m_namesGroups.onCalcFields = [this](const DataSet &, DataSet::Values &row) {
        const auto it = m_contactCache.find(row[G_OrderPhotos].toLongLong());
        if (!it || row[G_OrderPhotos].isNull())
            return;
        row[G_Name] = FitText(it->Name, listNameLength);
        row[G_countryPrefix] = it->countryPrefix.toString();
        row[G_PhoneMobile] = it->PhoneMobile.toString();
        row[G_UID] = it->UID.toString();
        row[G_ModificationTime] = it->ModificationTime.toString();
        row[G_countryName] = FitText(it->countryName, listCountryLength);
    };
    m_namesGroups.setFilter([this](const DataSet &, StoredRow row) { return rowVisible(row); });
    m_namesGroups.setFiltered(true);
    m_namesGroups.beforeOpen = [this](DataSet &) { BuildVisibleSet(); };
    m_namesGroups.afterOpen = [this](DataSet &) { Q_EMIT visibleSetBuilt(); };
    m_namesGroups.afterInsert = [this](DataSet &table) {
        if (openContactOnAppend)
            m_photos.append();
        if (m_listState.showGroup)
            table.setValue(G_Group, GroupValue::ofPickedName(m_listState.pickerText));
        openContactOnAppend = true;
    };
    m_namesGroups.beforePost = [this](DataSet &table) {
        if (!m_photos.isEditing())
            return;
        // The contact and its membership row are committed together, whatever ends the post.
        beginPairedWrite();
        if (!m_photos.post())
            throw DataSetError("the contact could not be saved");
        if (!table.isEditing())
            endPairedWrite();
        // An edited row keeps pointing at its own contact.
        if (table.state() == DataSet::State::Insert || table.value(G_OrderPhotos).isNull())
            table.setValue(G_OrderPhotos, m_photos.value(C_Ordem));
    };
    m_namesGroups.afterPost = [this](DataSet &table) {
        endPairedWrite();
        CacheMembership();
        Q_EMIT membershipSaved(table.value(G_Order).toLongLong(), table.value(G_OrderPhotos).toLongLong());
    };
    m_namesGroups.afterEdit = [this](DataSet &) { Q_EMIT editingChanged(true); };
    m_namesGroups.afterCancel = [this](DataSet &) { Q_EMIT editingChanged(false); };
    m_namesGroups.beforeDelete = [this](DataSet &table) {
        // A contact whose last membership row goes is deleted in the same commit.
        beginPairedWrite();
        m_deleting.order = table.value(G_Order).toLongLong();
        m_deleting.contact = table.value(G_OrderPhotos).toLongLong();
        m_deleting.visibleIndex = m_visibleSet.indexOf(m_deleting.order);
    };
    m_namesGroups.afterDelete = [this](DataSet &) {
        if (m_deleting.visibleIndex >= 0)
            m_visibleSet.removeAt(m_deleting.visibleIndex);
        forgetMembership(m_deleting.order, m_deleting.contact);
        endPairedWrite();
        if (m_deleting.visibleIndex >= 0)
            listInPlaceOf(m_deleting.contact);
        Q_EMIT membershipDeleted(m_deleting.order, m_deleting.contact);
    };
    m_namesGroups.onDeleteError = [this](DataSet &) { endPairedWrite(); };
    m_namesGroups.afterScroll = [this](DataSet &table) {
        // The editing panel follows the list's current row.
        if (!table.controlsDisabled() && !m_photos.isEditing())
            SyncContactToRow();
    };
    m_namesGroups.onPostError = [this](DataSet &table, const QString &) {
        endPairedWrite();
        table.cancel();
    };

    m_photos.beforePost = [this](DataSet &table) {
        // A contact saved without its membership row could never be listed nor deleted.
        if (table.state() == DataSet::State::Insert && m_namesGroups.state() != DataSet::State::Insert)
            throw DataSetError("a new contact is saved with its membership row only");
        if (table.value(C_UID).toString().isEmpty())
            table.setValue(C_UID, NewGuidText());
        table.setValue(C_ModificationTime, Now());
    };
    m_photos.afterPost = [this](DataSet &table) {
        contactCacheStale = true;
        CacheContact();
        Q_EMIT contactSaved(table.value(C_Ordem).toLongLong());
        if (m_namesGroups.state() == DataSet::State::Browse)
            ReopenTable(m_namesGroups);
        Q_EMIT editingChanged(false);
        Q_EMIT statusLineNeeded();
    };
    m_photos.afterInsert = [this](DataSet &) { Q_EMIT editingChanged(true); };
    m_photos.afterEdit = [this](DataSet &) {
        Q_EMIT editingChanged(true);
        if (!m_namesGroups.isEditing())
            m_namesGroups.edit();
    };
    m_photos.afterCancel = [this](DataSet &) { Q_EMIT editingChanged(false); };
    m_photos.onPostError = [](DataSet &table, const QString &) { table.cancel(); };
}

TableFile::OpenResult ContactStore::openTable(TableFile &file, const QString &fileName)
{
    const QString path = QDir(AppFolder::filePath(QString::fromLatin1(folderName))).filePath(fileName);
    const TableFile::OpenResult result = file.open(path);
    if (result == TableFile::OpenResult::ReplacedDamaged) {
        ShowMessage(Translate("The table file ") + QDir::toNativeSeparators(path) +
                    Translate(" could not be read. It was kept as ") + QDir::toNativeSeparators(file.keptAsidePath()) +
                    Translate(" and a new empty table was made."));
        Q_EMIT tableReplaced(path, file.keptAsidePath());
    } else if (result == TableFile::OpenResult::Failed) {
        ShowMessage(Translate("The table file ") + QDir::toNativeSeparators(path) +
                    Translate(" could not be opened. The table stays empty and cannot be changed in this run."));
    }
    return result;
}

void ContactStore::OpenContactTables()
{
    const TableFile::OpenResult contacts = openTable(m_photosFile, QString::fromLatin1(contactFileName));
    BuildContactCache();
    openTable(m_namesGroupsFile, QString::fromLatin1(membershipFileName));
    // Rows are checked only against a contact table that could be opened. Against one made new
    // or replaced, the rows it orphans are first copied aside, so that a contact file put back
    // by hand finds its groups again.
    if (contacts != TableFile::OpenResult::Failed)
        dropOrphanMemberships(contacts != TableFile::OpenResult::Opened);
    // One connection for both files: a write that touches both tables commits both or neither.
    m_namesGroupsFile.shareConnectionOf(m_photosFile, QStringLiteral("memberships"));
    listOrphanContacts();
}

// Membership rows whose contact is not in the contact table (left by a program that stopped
// between two commits of an older version) are dropped before anything is listed: they name
// no one, and a contact saved later under their record number would otherwise join their
// groups. The table is read again without them. A copy that cannot be made keeps the rows.
void ContactStore::dropOrphanMemberships(bool keepCopy)
{
    if (!m_photos.isActive() || !m_namesGroups.isActive())
        return;
    std::vector<qint64> orphans;
    m_namesGroups.forEachStoredRow([&](StoredRow row) {
        if (!row.isNull(G_OrderPhotos) && !m_contactCache.contains(row.integer(G_OrderPhotos)))
            orphans.push_back(row.integer(G_Order));
    });
    if (orphans.empty())
        return;
    if (keepCopy) {
        const QString path
            = QDir(AppFolder::filePath(QString::fromLatin1(folderName))).filePath(QString::fromLatin1(membershipFileName));
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
        QString copy = path + QStringLiteral(".orphans-") + stamp;
        for (int n = 2; QFileInfo::exists(copy); ++n)
            copy = path + QStringLiteral(".orphans-") + stamp + QLatin1Char('-') + QString::number(n);
        if (!QFile::copy(path, copy))
            return;
    }
    if (!m_namesGroupsFile.deleteRows(orphans))
        return;
    openTable(m_namesGroupsFile, QString::fromLatin1(membershipFileName));
}

// A contact without any membership row (left by an earlier fault or another program) is
// listed under no group: it can then be seen, and deleted if unwanted, instead of being lost.
void ContactStore::listOrphanContacts()
{
    if (!m_photos.isActive() || !m_namesGroups.isActive())
        return;
    NumberMap<bool> members;
    members.reserve(m_photos.nextAutoInc(), m_photos.totalRowCount());
    m_namesGroups.forEachStoredRow([&](StoredRow row) {
        if (!row.isNull(G_OrderPhotos))
            members[row.integer(G_OrderPhotos)] = true;
    });
    std::vector<qint64> orphans;
    m_photos.forEachStoredRow([&](StoredRow row) {
        if (!members.contains(row.integer(C_Ordem)))
            orphans.push_back(row.integer(C_Ordem));
    });
    if (orphans.empty())
        return;
    beginBulk();
    for (qint64 contact : orphans)
        AddMembership(contact, QString());
    endBulk();
}

void ContactStore::Close()
{
    m_searchIndexIdleBuild.stop();
    for (DataSet *table : {&m_namesGroups, &m_photos}) {
        if (table->isEditing())
            table->cancel();
    }
    m_namesGroupsFile.close();
    m_photosFile.close();
    m_namesGroups.close();
    m_photos.close();
    m_membershipCache.clear();
}

bool ContactStore::BackupTablesTo(const QString &folder, QString *error) const
{
    const QDir target(folder);
    for (const auto &[file, name] : { std::pair { &m_photosFile, contactFileName },
             std::pair { &m_namesGroupsFile, membershipFileName } }) {
        if (file->isOpen() && !file->backupTo(target.filePath(QString::fromLatin1(name)), error))
            return false;
    }
    return true;
}

bool ContactStore::ReopenTable(DataSet &table)
{
    if (!table.isActive())
        return false;
    const int key = table.keyField();
    const QVariant remembered = key >= 0 ? table.value(key) : QVariant();
    table.refresh();
    if (!remembered.isNull() && table.indexFields() == QStringList{table.fields()[key].name} &&
        table.value(key) != remembered)
        table.findKey({remembered});
    return true;
}

void ContactStore::RefreshContactStore()
{
    BuildMembershipCache();
    BuildContactCache();
    Q_EMIT groupPickerFillNeeded();
    BuildVisibleSet();
    ReopenTable(m_namesGroups);
}

void ContactStore::letMessageLoopRun()
{
    QCoreApplication::processEvents();
}

void ContactStore::setLoadingAtStartup(bool loading)
{
    m_loadingAtStartup = loading;
    buildSearchIndexWhenIdle();
}

// The first search then finds the index ready instead of building it while the user waits.
void ContactStore::buildSearchIndexWhenIdle()
{
    if (m_contactCacheBuilt && !m_loadingAtStartup && !m_searchIndex.isBuilt())
        m_searchIndexIdleBuild.start();
}

void ContactStore::buildSearchIndexSlice()
{
    if (m_loadingAtStartup || !m_contactCacheBuilt || m_searchIndex.buildSome(m_contactCache, searchIndexSlice))
        m_searchIndexIdleBuild.stop();
}

void ContactStore::BuildContactCache()
{
    contactCacheStale = false;
    if (!m_photos.isActive())
        return;
    // Every save and delete since the last build went through CacheContact or the delete
    // rule, so an unchanged table would rebuild the very same cache.
    if (m_contactCacheBuilt && m_contactCacheBuiltAt == m_photos.changeCount())
        return;
    m_contactCache.clear();
    m_searchIndex.invalidate();
    m_contactCache.reserve(m_photos.nextAutoInc(), m_photos.totalRowCount());
    int walked = 0;
    m_photos.forEachStoredRow([&](StoredRow row) {
        m_contactCache.insert(row.integer(C_Ordem), row.index());
        if (m_loadingAtStartup && ++walked % 100 == 0)
            letMessageLoopRun();
    });
    m_contactCacheBuilt = true;
    m_contactCacheBuiltAt = m_photos.changeCount();
    buildSearchIndexWhenIdle();
}

void ContactStore::CacheContact()
{
    const QVariant number = m_photos.value(C_Ordem);
    const DataSet::Bookmark row = m_photos.bookmark();
    if (number.isNull() || row == DataSet::noBookmark)
        return;
    const qint64 contact = number.toLongLong();
    m_contactCache.insert(contact, size_t(row));
    if (const auto cached = m_contactCache.find(contact))
        m_searchIndex.update(contact, *cached);
    buildSearchIndexWhenIdle();
}

void ContactStore::BuildMembershipCache()
{
    m_namesGroups.disableControls();
    m_membershipCache.clear();
    m_membershipCache.reserve(size_t(m_namesGroups.recordCount()), m_photos.nextAutoInc(), m_photos.totalRowCount());
    int walked = 0;
    m_namesGroups.forEachStoredRow([&](StoredRow row) {
        if (!row.isNull(G_Order))
            cacheMembershipValues(row.integer(G_Order), row.text(G_Group), row.integer(G_OrderPhotos));
        if (m_loadingAtStartup && ++walked % 100 == 0)
            letMessageLoopRun();
    });
    m_namesGroups.enableControls();
    Q_EMIT groupPickerCleared();
}

void ContactStore::CacheMembership()
{
    const QVariant order = m_namesGroups.value(G_Order);
    if (order.isNull())
        return;
    const qint64 contact = m_namesGroups.value(G_OrderPhotos).toLongLong();
    cacheMembershipValues(order.toLongLong(), m_namesGroups.value(G_Group).toString(), contact);
    // A row saved since the last build is listed when its contact is not listed yet (the row
    // filter has just let it through); later rows of that contact are then held back.
    if (order.toLongLong() > m_visibleSet.highMark())
        m_visibleSet.add(order.toLongLong(), contact);
}

void ContactStore::cacheMembershipValues(qint64 order, QStringView group, qint64 contact)
{
    addGroupName(m_membershipCache.groupOf(m_membershipCache.put(order, group, contact)));
}

void ContactStore::addGroupName(const QString &group)
{
    // Rows of one group usually come together.
    if (group == m_lastGroupAdded)
        return;
    m_lastGroupAdded = group;
    const QString name = GroupValue::pickerName(group);
    if (name.isEmpty())
        return;
    // Spellings that differ only in letter case are one name; the first one met stays.
    const QString key = name.toCaseFolded();
    if (!m_groupNameList.contains(key))
        m_groupNameList.insert(key, name);
}

void ContactStore::forgetUnusedGroupNames(const QStringList &names)
{
    if (names.isEmpty())
        return;
    QSet<QString> used;
    std::optional<quint32> last;
    for (const valoresDeTabelas &entry : m_membershipCache) {
        if (entry.deleted || last == entry.group)
            continue;
        last = entry.group;
        used.insert(GroupValue::pickerName(m_membershipCache.groupOf(entry)).toCaseFolded());
    }
    for (const QString &name : names) {
        if (!used.contains(name.toCaseFolded()))
            m_groupNameList.remove(name.toCaseFolded());
    }
    // A name taken out is added again by the next row of that group, even right after this one.
    m_lastGroupAdded.clear();
}

// After a membership row is deleted: its cache entries go, and a contact left without any
// membership is deleted too.
void ContactStore::forgetMembership(qint64 order, qint64 contact)
{
    const valoresDeTabelas *entry = m_membershipCache.find(order);
    const bool rowOfContact = entry && entry->OrderPhotos == contact;
    m_membershipCache.remove(order);
    if (!rowOfContact || m_membershipCache.hasRows(contact))
        return;
    deleteContactRow(contact);
}

// The listed row of a contact is gone while the contact has other rows: the first of them
// that the list would show takes its place, so the contact does not vanish from sight.
void ContactStore::listInPlaceOf(qint64 contact)
{
    if (m_visibleSet.containsContact(contact))
        return;
    std::optional<qint64> first;
    for (qint64 order : m_membershipCache.ordersOf(contact)) {
        const valoresDeTabelas *entry = m_membershipCache.find(order);
        if (!entry || (first && *first < order))
            continue;
        if (order > m_visibleSet.highMark() || m_visibleSet.qualifies(m_membershipCache, *entry, m_contactCache))
            first = order;
    }
    if (first && m_visibleSet.add(*first, contact))
        m_namesGroups.refilterKey(*first);
}

void ContactStore::deleteContactRow(qint64 contact)
{
    if (m_photos.isEditing())
        m_photos.cancel();
    m_photos.setIndexFields({QStringLiteral("Ordem")});
    if (m_photos.findKey({contact}) && m_photos.deleteCurrent()) {
        m_contactCache.remove(contact);
        m_searchIndex.remove(contact);
    }
}

bool ContactStore::SyncContactToRow(std::optional<qint64> number)
{
    if (m_photos.state() == DataSet::State::Insert)
        return true;
    if (m_photos.state() == DataSet::State::Edit) {
        m_photos.post();
        ReopenTable(m_namesGroups);
    }
    if (!number) {
        const QVariant current = m_namesGroups.value(G_OrderPhotos);
        if (current.isNull())
            return true;
        number = current.toLongLong();
    }
    m_photos.setIndexFields({QStringLiteral("Ordem")});
    if (!m_photos.value(C_Ordem).isNull() && m_photos.value(C_Ordem).toLongLong() == *number)
        return true;
    return m_photos.findKey({*number});
}

bool ContactStore::DeleteCurrentRow()
{
    // A row being added goes with its contact; nothing saved is touched.
    if (m_namesGroups.state() == DataSet::State::Insert || m_photos.state() == DataSet::State::Insert) {
        CancelEditing();
        Q_EMIT statusLineNeeded();
        return true;
    }
    if (isEditing())
        CancelEditing();
    bool deleted = false;
    if (!m_namesGroups.isEmpty()) {
        const int scroll = m_listState.scrollPosition;
        m_namesGroups.disableControls();
        deleted = m_namesGroups.deleteCurrent();
        m_namesGroups.enableControls();
        const int remaining = m_namesGroups.recordCount();
        if (remaining > 0 && scroll >= remaining)
            m_listState.scrollPosition = remaining - 1;
    }
    Q_EMIT statusLineNeeded();
    return deleted;
}

bool ContactStore::rowVisible(StoredRow row) const
{
    const qint64 order = row.integer(G_Order);
    if (m_visibleSet.containsOrder(order))
        return true;
    // Rows saved since the last build stay in sight, unless their contact is already listed.
    return order > m_visibleSet.highMark() && !m_visibleSet.containsContact(row.integer(G_OrderPhotos));
}

void ContactStore::BuildVisibleSet()
{
    if (m_buildingVisibleSet || m_loadingAtStartup)
        return;
    m_buildingVisibleSet = true;
    if (listStateProvider)
        listStateProvider(m_listState);
    m_visibleSet = VisibleSet::build(m_membershipCache, m_contactCache, m_listState, &m_searchIndex);
    m_buildingVisibleSet = false;
}

void ContactStore::RefreshList()
{
    if (refreshSuspended > 0)
        return;
    ReopenTable(m_namesGroups);
    m_namesGroups.first();
}

void ContactStore::EditCurrentRow()
{
    if (m_namesGroups.isEmpty() || isEditing() || !SyncContactToRow())
        return;
    m_photos.edit();
}

void ContactStore::SaveEditing()
{
    if (m_namesGroups.isEditing())
        m_namesGroups.post();
    else if (m_photos.isEditing())
        m_photos.post();
}

void ContactStore::CancelEditing()
{
    m_namesGroups.cancel();
    m_photos.cancel();
}

std::optional<qint64> ContactStore::AppendContact(const ContactFields &fields, const QString &group)
{
    m_namesGroups.append();
    if (!m_photos.isEditing()) {
        m_namesGroups.cancel();
        return std::nullopt;
    }
    m_photos.setValue(C_Name, fields.Name);
    m_photos.setValue(C_PhoneMobile, fields.PhoneMobile);
    m_photos.setValue(C_countryPrefix, fields.countryPrefix);
    m_photos.setValue(C_countryName, fields.countryName);
    if (!group.isNull())
        m_namesGroups.setValue(G_Group, group);
    if (!m_namesGroups.post()) {
        CancelEditing();
        return std::nullopt;
    }
    return m_photos.value(C_Ordem).toLongLong();
}

bool ContactStore::AddMembership(qint64 contact, const QString &group)
{
    openContactOnAppend = false;
    m_namesGroups.append();
    openContactOnAppend = true;
    m_namesGroups.setValue(G_OrderPhotos, contact);
    m_namesGroups.setValue(G_Group, group);
    return m_namesGroups.post();
}

bool ContactStore::ChangeContact(qint64 contact, const ContactFields &fields)
{
    if (m_photos.isEditing())
        CancelEditing();
    FindMembership(contact);
    if (!SyncContactToRow(contact))
        return false;
    m_photos.setValue(C_Name, fields.Name);
    m_photos.setValue(C_PhoneMobile, fields.PhoneMobile);
    m_photos.setValue(C_countryPrefix, fields.countryPrefix);
    m_photos.setValue(C_countryName, fields.countryName);
    SaveEditing();
    return m_photos.state() == DataSet::State::Browse && m_photos.value(C_Ordem).toLongLong() == contact &&
           m_photos.value(C_Name).toString() == FitText(fields.Name, 255);
}

bool ContactStore::FindContactByUid(const QString &uid)
{
    const QStringList previous = m_photos.indexFields();
    m_photos.setIndexFields({QStringLiteral("UID")});
    const bool found = m_photos.findKey({uid});
    m_photos.setIndexFields(previous);
    return found;
}

bool ContactStore::FindMembership(qint64 contact, const std::optional<QString> &group)
{
    for (qint64 order : m_membershipCache.ordersOf(contact)) {
        const valoresDeTabelas *entry = m_membershipCache.find(order);
        if (!entry || (group && m_membershipCache.groupOf(*entry) != *group))
            continue;
        const QStringList previous = m_namesGroups.indexFields();
        m_namesGroups.setIndexFields({QStringLiteral("Order")});
        const bool found = m_namesGroups.findKey({order});
        m_namesGroups.setIndexFields(previous);
        if (found)
            return true;
    }
    return false;
}

void ContactStore::beginPairedWrite()
{
    if (m_pairedWrite)
        return;
    m_pairedWrite = true;
    beginBulk();
}

void ContactStore::endPairedWrite()
{
    if (!m_pairedWrite)
        return;
    m_pairedWrite = false;
    endBulk();
}

void ContactStore::beginBulk()
{
    m_photosFile.beginBulk();
    m_namesGroupsFile.beginBulk();
}

void ContactStore::endBulk()
{
    m_namesGroupsFile.endBulk();
    m_photosFile.endBulk();
}

void ContactStore::beginBulkAppend()
{
    if (isEditing())
        SaveEditing();
    m_bulkGuids = QRandomGenerator::securelySeeded();
    m_bulkRows = 0;
}

void ContactStore::fillBulkContactCells(std::span<const ContactFields> contacts, std::vector<QString> &stamps)
{
    if (!m_bulkGuids)
        m_bulkGuids = QRandomGenerator::securelySeeded();
    const auto width = size_t(m_photos.storedFields().size());
    m_bulkContactCells.assign(contacts.size() * width, StoredCell::null());
    m_bulkGuidTexts.resize(contacts.size() * size_t(guidTextLength));
    for (size_t row = 0; row < contacts.size(); ++row) {
        const ContactFields &fields = contacts[row];
        StoredCell *cells = &m_bulkContactCells[row * width];
        char16_t *guid = &m_bulkGuidTexts[row * size_t(guidTextLength)];
        WriteNewGuidText(*m_bulkGuids, guid);
        // Reading the local time and writing it out costs more than the rest of a row, so a few
        // hundred rows, stored within about a millisecond, share one stamp. The rows before
        // read the previous one in place, so it is kept.
        if (m_bulkRows++ % stampEveryRows == 0) {
            stamps.push_back(m_bulkStamp);
            m_bulkStamp = Now().toString(Qt::ISODateWithMs);
        }
        cells[C_Name] = StoredCell::ofText(fields.Name);
        cells[C_PhoneMobile] = StoredCell::ofText(fields.PhoneMobile);
        cells[C_countryPrefix] = StoredCell::ofText(fields.countryPrefix);
        cells[C_UID] = StoredCell::ofText(QStringView(guid, guidTextLength));
        cells[C_ModificationTime] = StoredCell::ofText(m_bulkStamp);
        cells[C_countryName] = StoredCell::ofText(fields.countryName);
    }
}

// One membership row for each contact in m_bulkContactCells, each in the group the cell gives.
void ContactStore::fillBulkMembershipCells(StoredCell group)
{
    const auto contactWidth = size_t(m_photos.storedFields().size());
    const auto width = size_t(m_namesGroups.storedFields().size());
    const size_t rows = m_bulkContactCells.size() / contactWidth;
    m_bulkMembershipCells.assign(rows * width, StoredCell::null());
    for (size_t row = 0; row < rows; ++row) {
        StoredCell *cells = &m_bulkMembershipCells[row * width];
        cells[G_Group] = group;
        cells[G_OrderPhotos] = StoredCell::integer(m_bulkContactCells[row * contactWidth + C_Ordem].number);
    }
}

bool ContactStore::bulkAppend(std::span<const ContactFields> contacts, const QString &group)
{
    if (isEditing())
        return false;
    std::vector<QString> stamps;
    fillBulkContactCells(contacts, stamps);
    if (!m_photos.appendQuietly(m_bulkContactCells))
        return false;
    // As a membership row appended through the list gets it when no group is given.
    const bool picked = group.isNull() && m_listState.showGroup;
    const QString groupText = picked ? GroupValue::ofPickedName(m_listState.pickerText) : group;
    fillBulkMembershipCells(group.isNull() && !picked ? StoredCell::null() : StoredCell::ofText(groupText));
    return m_namesGroups.appendQuietly(m_bulkMembershipCells);
}

std::optional<qint64> ContactStore::BulkAppendContact(const ContactFields &fields, const QString &group)
{
    if (!bulkAppend(std::span(&fields, 1), group))
        return std::nullopt;
    return m_bulkContactCells[C_Ordem].number;
}

bool ContactStore::BulkAppendContacts(const std::vector<ContactFields> &contacts, const QString &group)
{
    return bulkAppend(contacts, group);
}

void ContactStore::endBulkAppend()
{
    m_bulkGuids.reset();
    m_bulkContactCells = {};
    m_bulkMembershipCells = {};
    m_bulkGuidTexts = {};
    m_photos.settleQuietAppends();
    m_namesGroups.settleQuietAppends();
    RefreshContactStore();
    Q_EMIT statusLineNeeded();
}
