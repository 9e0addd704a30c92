#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>

// What the program remembers between synchronisations, in hashedSyncML.sml beside the
// executable: one "kind key value" record a line, first match wins. Read once, on first use;
// lookups go through an index, so a session's cost grows with its items, not their square.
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

    // Writes the file when something changed since the last save, replacing it whole; false when
    // that failed, with the reason in error when given (the changes stay to be saved again).
    // Called at the end of every session, not only at program end: a program killed after a sync
    // must not forget the server's item ids.
    bool SaveChangeStore(QString *error = nullptr);
    QString path() const;
    bool changed() const { return m_changed; }
    // The records in list order, for inspection.
    QStringList records();

private:
    struct CaseInsensitiveLess {
        bool operator()(const QString &a, const QString &b) const
        {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        }
    };

    void ensureLoaded();
    qsizetype find(const QString &kind, const QString &key) const;
    void indexRecord(qsizetype index);

    QString m_path;
    QString m_sessionHost;
    QString m_deviceIdentity;
    // A removed record leaves a null string, so the positions the index holds stay valid.
    QStringList m_records;
    // Positions of the records by their kind and the first word of their key, in file order.
    QHash<QString, QList<qsizetype>> m_index;
    bool m_loaded = false;
    bool m_changed = false;
    std::map<QString, QString, CaseInsensitiveLess> m_uidTable;
};
