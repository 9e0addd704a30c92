#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>

// What the program remembers between synchronisations, in hashedSyncML.sml beside the
// executable: one "kind key value" record a line, first match wins. Read once, on first use.
class ChangeStore {
public:
    static constexpr const char *fileName = "hashedSyncML.sml";

    // The record kinds.
    static inline const QString localItemKind = QStringLiteral("SMLLOURI");
    static inline const QString serverItemKind = QStringLiteral("SOURCURI");
    static inline const QString anchorKind = QStringLiteral("SyncMLen");
    static inline const QString lastSyncKind = QStringLiteral("SyncMLda");
    // What a server's card of a contact held besides its name and mobile.
    static inline const QString serverCardKind = QStringLiteral("SMLSERVC");

    // Empty path: the file in the program's folder, as it is when the store is first used.
    explicit ChangeStore(QString path = {});

    // The address lower-cased and without its scheme, so http:// and https:// share records.
    static QString HostKey(const QString &hostAddress);
    // "LOCURI=" + host key + "+" + local id + "END;"
    static QString LocalItemKey(const QString &hostAddress, const QString &localId);
    // serverSource + "+" + the server's item id, its "%" and blanks escaped: a blank ends a key,
    // so "Ana" must not find the record of "Ana Silva.vcf".
    static QString ServerItemKey(const QString &serverSource, const QString &serverId);

    // The host whose UID table the first load builds.
    void setSessionHost(const QString &hostAddress);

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

    QString m_path;
    QString m_sessionHost;
    QStringList m_records;
    bool m_loaded = false;
    bool m_changed = false;
    std::map<QString, QString, CaseInsensitiveLess> m_uidTable;
};
