#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// What the program remembers between synchronisations, in hashedSyncML.sml beside the
// executable: one "kind key value" record a line, first match wins. Read once, on first use;
// lookups go through an index, so a session's cost grows with its items, not their square.
// During a session the changes go to a journal beside the file, so that each save costs what
// changed; the file itself is written whole once a session ends.
class ChangeStore {
public:
    static constexpr const char *fileName = "hashedSyncML.sml";
    // Beside it: the installation's device identity and the folder it was made for.
    static constexpr const char *deviceFileName = "SyncMLdevice.txt";

    // The record kinds.
    static inline const QString localItemKind = QStringLiteral("SMLLOURI");
    static inline const QString serverItemKind = QStringLiteral("SOURCURI");
    static inline const QString anchorKind = QStringLiteral("SyncMLen");
    static inline const QString lastSyncKind = QStringLiteral("SyncMLda");
    // What a server's card of a contact held besides its name and mobile.
    static inline const QString serverCardKind = QStringLiteral("SMLSERVC");
    // A local change sent and not yet acknowledged by the server: "Add" or "Replace".
    static inline const QString pendingKind = QStringLiteral("SMLPENDG");

    // Empty path: the file in the program's folder, as it is when the store is first used.
    explicit ChangeStore(QString path = {});

    // The address lower-cased and without its scheme, so http:// and https:// share records.
    static QString HostKey(const QString &hostAddress);
    // "LOCURI=" + host key + "+" + local id, escaped as below, + "END;"
    static QString LocalItemKey(const QString &hostAddress, const QString &localId);
    // serverSource + "+" + the server's item id, its "%", blanks and line breaks escaped: a blank
    // ends a key and a line break would become one, so neither "Ana" nor "Ana\nSilva" may find
    // the record of "Ana Silva.vcf".
    static QString ServerItemKey(const QString &serverSource, const QString &serverId);

    // The host whose UID table the first load builds.
    void setSessionHost(const QString &hostAddress);

    // The name of this installation towards servers, made on first use. Kept apart from the
    // records, so that a lost store does not make another device, and with the folder it was made
    // for: a copy of the program in another folder is another device and makes its own.
    QString DeviceIdentity();

    void StoreRecord(const QString &kind, const QString &key, const QString &value);
    bool RemoveRecord(const QString &kind, const QString &key);
    QString LookupRecord(const QString &kind, const QString &key);

    void BuildUidMap(const QString &hostAddress);
    std::optional<QString> UidToLocalId(const QString &uid) const;
    // (UID, local id) in UID order, ignoring case.
    QList<std::pair<QString, QString>> UidTable() const;

    // Writes the file when something changed since it was last written, replacing it whole, and
    // drops the journal; false when that failed, with the reason in error when given (the changes
    // stay to be saved again). Called at the end of every session, not only at program end: a
    // program killed after a sync must not forget the server's item ids.
    bool SaveChangeStore(QString *error = nullptr);
    // Appends the changes made since the last save to the journal, in one piece that a later
    // load takes whole or not at all; false when that failed (the changes stay to be saved).
    bool SaveChangesSoFar(QString *error = nullptr);
    QString path() const;
    // Beside the file: the changes made since it was last written whole, for the file it extends.
    QString journalPath() const;
    bool changed() const { return !m_unsaved.isEmpty(); }
    // The records in list order, for inspection.
    QStringList records();

private:
    // A record of the UID table's host: where it stands, its UID as written and its local id.
    struct UidRecord {
        qsizetype position = 0;
        QString uid;
        QString localId;
    };

    void ensureLoaded();
    void replayJournal(const QByteArray &fileHash);
    qsizetype find(const QString &prefix) const;
    void indexRecord(qsizetype index);
    // What StoreRecord and RemoveRecord do, and what the journal's lines repeat.
    bool storeLine(const QString &prefix, const QString &record);
    bool removeLine(const QString &prefix);
    std::optional<UidRecord> uidRecordAt(qsizetype index) const;
    void trackUid(qsizetype index);
    void untrackUid(qsizetype index);
    bool startJournal(const QByteArray &lines, QString *error);

    QString m_path;
    QString m_sessionHost;
    QString m_deviceIdentity;
    // A removed record leaves a null string, so the positions the index holds stay valid.
    QStringList m_records;
    // Positions of the records by their kind and the first word of their key, in file order.
    QHash<QString, QList<qsizetype>> m_index;
    bool m_loaded = false;
    // Journal lines of the changes not yet on disk.
    QByteArray m_unsaved;
    // The hash of the file as last read or written, which the journal names as its base; whether
    // the journal on disk extends it.
    QByteArray m_fileHash;
    bool m_journalStarted = false;
    bool m_journalBroken = false;
    // The records of the UID table's host by case-folded UID, in file order: the last one wins.
    QString m_uidPrefix;
    QHash<QString, QList<UidRecord>> m_uidRecords;
};
