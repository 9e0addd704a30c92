#pragma once

#include "contact_cache.h"
#include "contact_records.h"
#include "data_set.h"
#include "list_state.h"
#include "membership_cache.h"
#include "number_map.h"
#include "table_file.h"
#include "visible_set.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// The contact table, the membership table, their files, the caches over them and the rules
// that keep them consistent. The List page and every other subsystem go through it.
//
// Start-up: OpenContactTables(), then BuildMembershipCache(), BuildContactCache(), the group
// picker fill, setLoadingAtStartup(false), RefreshList(). Shutdown: Close().
class ContactStore : public QObject
{
    Q_OBJECT
public:
    struct ContactFields
    {
        QString Name;
        QString PhoneMobile;
        QString countryPrefix;
        QString countryName;
    };

    static constexpr const char *folderName = "smsSendalixDatabase";
    static constexpr const char *contactFileName = "photos.txt";
    static constexpr const char *membershipFileName = "namesGroups.txt";

    explicit ContactStore(QObject *parent = nullptr);
    ~ContactStore() override;

    DataSet &ClientDataSetPhotos() { return m_photos; }
    DataSet &ClientDataSetNamesGroups() { return m_namesGroups; }

    // Tables and caches.
    void OpenContactTables();
    void Close();
    bool ReopenTable(DataSet &table);
    // Writes a consistent copy of each open table file into folder, under its own name, while the
    // tables stay open (a table that could not be opened has nothing to add to its file). False
    // with error when a copy failed.
    bool BackupTablesTo(const QString &folder, QString *error = nullptr) const;
    void RefreshContactStore();
    void BuildContactCache();
    void CacheContact();
    void BuildMembershipCache();
    void CacheMembership();
    bool SyncContactToRow(std::optional<qint64> number = std::nullopt);
    bool DeleteCurrentRow();
    // Whether a contact or its membership row is being added or edited.
    bool isEditing() const { return m_photos.isEditing() || m_namesGroups.isEditing(); }
    // Puts the current row and its contact into edit together, as typing in the panel does.
    void EditCurrentRow();
    // "Validate": saves the membership row, which saves the contact first.
    void SaveEditing();
    // "Cancel": abandons the membership row and the contact row together.
    void CancelEditing();

    // The visible list.
    void BuildVisibleSet();
    void RefreshList();
    const VisibleSet &visibleSet() const { return m_visibleSet; }
    ListState &listState() { return m_listState; }
    // Called before each build so the state matches the controls.
    std::function<void(ListState &)> listStateProvider;
    int refreshSuspended = 0;

    // Long walks let the message loop run while the program is starting.
    void setLoadingAtStartup(bool loading);
    bool loadingAtStartup() const { return m_loadingAtStartup; }

    const ContactCache &contactCache() const { return m_contactCache; }
    // Whether the list search has its index over the contacts (built at idle moments).
    bool searchIndexBuilt() const { return m_searchIndex.isBuilt(); }
    const MembershipCache &membershipCache() const { return m_membershipCache; }
    // GroupNameList: distinct names, sorted without regard to letter case.
    QStringList groupNameList() const { return m_groupNameList.values(); }
    // Takes out of GroupNameList those of names no membership row uses (an import taken back).
    void forgetUnusedGroupNames(const QStringList &names);
    bool contactCacheStale = false;
    bool openContactOnAppend = true;

    // Domain operations for import, export and synchronisation.
    // Appends a contact with one membership row; its Ordem, or nullopt when the save failed.
    std::optional<qint64> AppendContact(const ContactFields &fields, const QString &group);
    // Adds a membership row for an existing contact.
    bool AddMembership(qint64 contact, const QString &group);
    // Changes the fields of an existing contact and saves it.
    bool ChangeContact(qint64 contact, const ContactFields &fields);
    // Moves the contact table to the contact with this UID.
    bool FindContactByUid(const QString &uid);
    // Moves the membership table to a row of the contact (in the group, when given).
    bool FindMembership(qint64 contact, const std::optional<QString> &group = std::nullopt);
    // Bulk work: table writes between begin and end share one transaction per file.
    void beginBulk();
    void endBulk();
    // Many new contacts at once (imports): between beginBulkAppend and endBulkAppend,
    // BulkAppendContact stores a contact and its membership row by the same rules as
    // AppendContact, but without the per-row events; the end rebuilds the caches, the group
    // picker and the list once. Call it within beginBulk/endBulk to share transactions. An
    // unsaved edit is saved at the begin; the contact's Ordem, or nullopt when a write failed.
    void beginBulkAppend();
    std::optional<qint64> BulkAppendContact(const ContactFields &fields, const QString &group);
    // Several at once, with fewer table writes; each table takes all of them or none. False
    // when a write failed (contacts whose membership rows failed are listed under no group
    // at the next start, as after AppendContact).
    bool BulkAppendContacts(const std::vector<ContactFields> &contacts, const QString &group);
    void endBulkAppend();

Q_SIGNALS:
    // The contact table entered (true) or left (false) inserting or editing.
    void editingChanged(bool editing);
    void statusLineNeeded();
    // The membership table was (re)opened with a new visible set: the scroll range and the
    // status line follow.
    void visibleSetBuilt();
    void groupPickerCleared();
    void groupPickerFillNeeded();
    // A table file could not be read and was replaced; the user has been told.
    void tableReplaced(const QString &path, const QString &keptAs);
    // One row saved or deleted through the tables' events (bulk appends send none).
    void contactSaved(qint64 contact);
    void membershipSaved(qint64 order, qint64 contact);
    void membershipDeleted(qint64 order, qint64 contact);

private:
    void defineHooks();
    TableFile::OpenResult openTable(TableFile &file, const QString &fileName);
    void cacheMembershipValues(qint64 order, QStringView group, qint64 contact);
    void addGroupName(const QString &group);
    void forgetMembership(qint64 order, qint64 contact);
    void deleteContactRow(qint64 contact);
    void listInPlaceOf(qint64 contact);
    void dropOrphanMemberships(bool keepCopy);
    // One transaction over both tables around a post or delete of a membership row.
    void beginPairedWrite();
    void endPairedWrite();
    void listOrphanContacts();
    bool rowVisible(StoredRow row) const;
    void letMessageLoopRun();
    void buildSearchIndexWhenIdle();
    void buildSearchIndexSlice();

    DataSet m_photos;
    DataSet m_namesGroups;
    TableFile m_photosFile;
    TableFile m_namesGroupsFile;

    ContactCache m_contactCache;
    SearchIndex m_searchIndex; // follows m_contactCache
    QTimer m_searchIndexIdleBuild;
    quint64 m_contactCacheBuiltAt = 0; // the contact table's change count when last built
    bool m_contactCacheBuilt = false;
    QString m_lastGroupAdded;
    MembershipCache m_membershipCache;
    QMap<QString, QString> m_groupNameList; // case-folded name -> name
    VisibleSet m_visibleSet;
    ListState m_listState;
    bool m_buildingVisibleSet = false;
    bool m_loadingAtStartup = false;

    struct DeletedRow
    {
        qint64 order = 0;
        qint64 contact = 0;
        int visibleIndex = -1;
    };
    DeletedRow m_deleting;
    bool m_pairedWrite = false;

    // Appends the contacts, then a membership row in group for each, each table all or none;
    // false when a write failed. Their cells stay in m_bulkContactCells until the next call.
    bool bulkAppend(std::span<const ContactFields> contacts, const QString &group);
    // The contacts' cells into m_bulkContactCells; stamps keeps the time stamps they read.
    void fillBulkContactCells(std::span<const ContactFields> contacts, std::vector<QString> &stamps);
    void fillBulkMembershipCells(StoredCell group);

    // A bulk append's GUID source and its time stamp, read again every few hundred rows.
    std::optional<QRandomGenerator> m_bulkGuids;
    QString m_bulkStamp;
    int m_bulkRows = 0;
    // The cells of the rows being appended and the GUIDs they read in place, reused from one
    // call to the next.
    std::vector<StoredCell> m_bulkContactCells;
    std::vector<StoredCell> m_bulkMembershipCells;
    std::vector<char16_t> m_bulkGuidTexts;
};
