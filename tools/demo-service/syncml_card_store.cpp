/*
 * Keeps one user's cards, deletion records and per-device sync state in memory and reads or writes
 * them as one compact JSON document. Every change to a card takes the next value of a single
 * revision counter, which is the same counter deletions use, so revisions order all changes.
 * Devices record which revisions they hold and their own ids for the cards. load is meant to run
 * once on a fresh store before any change, and save writes the whole state back after changes.
 */
#include "syncml_card_store.h"

#include "device_card_properties.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {
// Allows twice the largest possible card content: 20000 × 2 × 65536 = 2,621,440,000 bytes. Larger
// files are refused before reading.
constexpr qint64 maxFileBytes = qint64(SyncMLCardStore::maxCards) * 2 * SyncMLCardStore::maxCardBytes;

QJsonObject toJson(const QHash<QString, QString> &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

QJsonObject toJson(const QHash<QString, qint64> &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), double(it.value()));
    return object;
}
} // namespace

SyncMLCardStore::SyncMLCardStore(QString path)
    : m_path(std::move(path))
{
}

bool SyncMLCardStore::load()
{
    QFile file(m_path);
    // A missing file is not an error: the store simply starts empty.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxFileBytes)
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return false;
    const QJsonObject root = document.object();
    // A missing or invalid nextId becomes 1, so ids never start at 0 or below.
    m_nextId = std::max<qint64>(1, qint64(root.value(QStringLiteral("nextId")).toDouble()));
    m_revision = qint64(root.value(QStringLiteral("revision")).toDouble());
    const QJsonObject cards = root.value(QStringLiteral("cards")).toObject();
    // Cards beyond maxCards in the file are skipped, so add's cap also holds after loading.
    for (auto it = cards.constBegin(); it != cards.constEnd() && m_cards.size() < maxCards; ++it) {
        const QJsonObject card = it.value().toObject();
        m_cards.insert(it.key(),
            { card.value(QStringLiteral("text")).toString(),
                qint64(card.value(QStringLiteral("revision")).toDouble()) });
    }
    const QJsonObject deleted = root.value(QStringLiteral("deleted")).toObject();
    for (auto it = deleted.constBegin(); it != deleted.constEnd(); ++it)
        m_deleted.insert(it.key(), qint64(it.value().toDouble()));
    const QJsonObject devices = root.value(QStringLiteral("devices")).toObject();
    // Devices beyond maxDevices are skipped. Within each device, at most maxDeviceCardProperties
    // properties are read.
    for (auto it = devices.constBegin(); it != devices.constEnd() && m_devices.size() < maxDevices; ++it) {
        const QJsonObject object = it.value().toObject();
        Device device;
        device.anchor = object.value(QStringLiteral("anchor")).toString();
        const QJsonObject ids = object.value(QStringLiteral("clientIds")).toObject();
        for (auto id = ids.constBegin(); id != ids.constEnd(); ++id)
            device.clientIdOf.insert(id.key(), id.value().toString());
        const QJsonObject seen = object.value(QStringLiteral("seen")).toObject();
        for (auto revision = seen.constBegin(); revision != seen.constEnd(); ++revision)
            device.revisionSeen.insert(revision.key(), qint64(revision.value().toDouble()));
        const QJsonArray properties = object.value(QStringLiteral("properties")).toArray();
        for (qsizetype i = 0; i < properties.size() && i < maxDeviceCardProperties; ++i)
            device.cardProperties.append(properties.at(i).toString());
        m_devices.insert(it.key(), device);
    }
    return true;
}

bool SyncMLCardStore::save() const
{
    QJsonObject cards;
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it)
        cards.insert(it.key(),
            QJsonObject {
                { QStringLiteral("text"), it->text }, { QStringLiteral("revision"), double(it->revision) } });
    QJsonObject devices;
    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
        devices.insert(it.key(),
            QJsonObject { { QStringLiteral("anchor"), it->anchor },
                { QStringLiteral("clientIds"), toJson(it->clientIdOf) },
                { QStringLiteral("seen"), toJson(it->revisionSeen) },
                { QStringLiteral("properties"), QJsonArray::fromStringList(it->cardProperties) } });
    }
    const QJsonObject root { { QStringLiteral("nextId"), double(m_nextId) },
        { QStringLiteral("revision"), double(m_revision) }, { QStringLiteral("cards"), cards },
        { QStringLiteral("deleted"), toJson(m_deleted) }, { QStringLiteral("devices"), devices } };
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile file(m_path);
    return file.open(QIODevice::WriteOnly)
        && file.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) >= 0 && file.commit();
}

SyncMLCardStore::Device &SyncMLCardStore::device(const QString &name)
{
    // Only an unknown name at the cap evicts an entry. It takes the first entry in hash order,
    // which is no particular device.
    if (!m_devices.contains(name) && m_devices.size() >= maxDevices) {
        // Some other device makes room; it slow-syncs next time.
        m_devices.erase(m_devices.begin());
    }
    // An unknown name gets a fresh, empty Device. Asking for a device therefore creates it, so use
    // knowsDevice to test without adding.
    return m_devices[name];
}

std::optional<QString> SyncMLCardStore::add(const QString &text)
{
    // The size limit is measured as QString length. A full store or an oversized text gives
    // nullopt, and no id or revision is used up.
    if (m_cards.size() >= maxCards || text.size() > maxCardBytes)
        return std::nullopt;
    // Ids are decimal strings of a counter that only grows, so an id is never reused after a
    // removal.
    const QString id = QString::number(m_nextId++);
    m_cards.insert(id, { text, ++m_revision });
    return id;
}

bool SyncMLCardStore::replace(const QString &serverId, const QString &text)
{
    auto it = m_cards.find(serverId);
    if (it == m_cards.end() || text.size() > maxCardBytes)
        return false;
    it->text = text;
    // A replaced card takes the next revision. Devices whose revisionSeen is below it then get the
    // card again.
    it->revision = ++m_revision;
    return true;
}

bool SyncMLCardStore::remove(const QString &serverId)
{
    if (!m_cards.remove(serverId))
        return false;
    // The deletion records the revision it happened at, in the same sequence the cards use.
    m_deleted.insert(serverId, ++m_revision);
    return true;
}

QString SyncMLCardStore::serverIdFor(const QString &device, const QString &clientId) const
{
    const auto found = m_devices.constFind(device);
    if (found == m_devices.cend() || clientId.isEmpty())
        return {};
    // This is a linear search over the device's map. An id whose card has since been removed is
    // skipped, so the result always names a live card.
    for (auto it = found->clientIdOf.cbegin(); it != found->clientIdOf.cend(); ++it) {
        if (it.value() == clientId && m_cards.contains(it.key()))
            return it.key();
    }
    return {};
}

QString CardFormattedName(const QString &card)
{
    // Undoes vCard folding by dropping a CR LF that is followed by a space or a tab.
    QString unfolded = card;
    unfolded.replace(QLatin1String("\r\n "), QString()).replace(QLatin1String("\r\n\t"), QString());
    for (const QString &line : unfolded.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // The name must be FN followed by ':' or ';'. "FN;CHARSET=UTF-8:Ann Lee" gives "Ann Lee",
        // and a line starting "FNX:" is not taken.
        if (trimmed.startsWith(QLatin1String("FN"), Qt::CaseInsensitive)
            && (trimmed.size() > 2 && (trimmed[2] == u':' || trimmed[2] == u';'))) {
            const qsizetype colon = trimmed.indexOf(u':');
            // The value starts after the first colon, so parameters before it are skipped. A line
            // such as "FN;X=1" with no colon gives empty.
            return colon < 0 ? QString() : trimmed.mid(colon + 1).trimmed();
        }
    }
    return {};
}
