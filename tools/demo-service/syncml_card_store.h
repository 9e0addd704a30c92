#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// One user's address book on the demo SyncML server, kept in a JSON file of the data folder: the
// cards by server id with a revision that grows with every change, the ids of deleted cards, and
// for each device what it has seen (its anchor, its ids for our cards, the revisions it holds).
class SyncMLCardStore {
public:
    static constexpr int maxCards = 20000;
    static constexpr int maxCardBytes = 64 * 1024;
    static constexpr int maxDevices = 16;

    struct Card {
        QString text;
        qint64 revision = 0;
    };
    struct Device {
        QString anchor; // the client's Next anchor of its last completed session
        QHash<QString, QString> clientIdOf; // server id -> the device's own id
        QHash<QString, qint64> revisionSeen; // server id -> revision the device holds
        // The vCard properties its DevInf says it holds; empty: its cards replace ours whole.
        QStringList cardProperties;
    };

    explicit SyncMLCardStore(QString path);

    // False when the file exists but cannot be read as a store.
    bool load();
    bool save() const;

    const QMap<QString, Card> &cards() const { return m_cards; }
    const QHash<QString, qint64> &deleted() const { return m_deleted; }
    Device &device(const QString &name);
    bool knowsDevice(const QString &name) const { return m_devices.contains(name); }

    // A new card; nullopt when the store is full or the card too large.
    std::optional<QString> add(const QString &text);
    bool replace(const QString &serverId, const QString &text);
    bool remove(const QString &serverId);
    // The server id a device knows under its own id, or empty.
    QString serverIdFor(const QString &device, const QString &clientId) const;
    qint64 revision() const { return m_revision; }

private:
    QString m_path;
    qint64 m_nextId = 1;
    qint64 m_revision = 0;
    QMap<QString, Card> m_cards;
    QHash<QString, qint64> m_deleted; // server id -> revision of the deletion
    QHash<QString, Device> m_devices;
};

// The formatted name of a vCard text (its FN value, unfolded), empty when there is none.
QString CardFormattedName(const QString &card);
