#include "change_store.h"

#include "app_folder.h"
#include "win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>

namespace {

const QByteArray utf8Mark = "\xEF\xBB\xBF";

// A line break inside a key or value would split its record and forge another; the blank that
// replaces it is applied alike when storing and looking up.
QString singleLine(QString text)
{
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

QString prefixOf(const QString &kind, const QString &key)
{
    return singleLine(kind) + u' ' + singleLine(key) + u' ';
}

// The kind and the first word of the key: what a record and the prefix that finds it share.
QString bucketOf(const QString &text)
{
    const qsizetype kindEnd = text.indexOf(u' ');
    const qsizetype keyEnd = kindEnd < 0 ? -1 : text.indexOf(u' ', kindEnd + 1);
    return keyEnd < 0 ? text : text.left(keyEnd);
}

// Every distinct id keeps a distinct key: what ends a key or a record is escaped, "%" first.
QString escapedId(QString id)
{
    id.replace(u'%', QStringLiteral("%25"));
    id.replace(u' ', QStringLiteral("%20"));
    id.replace(u'\r', QStringLiteral("%0D"));
    id.replace(u'\n', QStringLiteral("%0A"));
    return id;
}

bool fitsCodePage(const QString &line)
{
    return Win1252::decode(Win1252::encode(line)) == line;
}

QStringList readRecords(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.startsWith(utf8Mark)) {
        // Only our own mark goes: a second one is part of the first record.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        return Win1252::splitLines(utf8(bytes.mid(utf8Mark.size())));
    }
    return Win1252::splitLines(Win1252::decode(bytes));
}

}

ChangeStore::ChangeStore(QString path)
    : m_path(std::move(path))
{
}

QString ChangeStore::HostKey(const QString &hostAddress)
{
    QString key = hostAddress.toLower();
    const qsizetype scheme = key.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        key = key.mid(scheme + 3);
    return key.trimmed();
}

QString ChangeStore::LocalItemKey(const QString &hostAddress, const QString &localId)
{
    return QStringLiteral("LOCURI=") + HostKey(hostAddress) + u'+' + escapedId(localId) + QStringLiteral("END;");
}

QString ChangeStore::ServerItemKey(const QString &serverSource, const QString &serverId)
{
    return serverSource + u'+' + escapedId(serverId);
}

void ChangeStore::setSessionHost(const QString &hostAddress)
{
    m_sessionHost = hostAddress;
}

QString ChangeStore::path() const
{
    return m_path.isEmpty() ? AppFolder::filePath(QString::fromLatin1(fileName)) : m_path;
}

void ChangeStore::ensureLoaded()
{
    if (m_loaded)
        return;
    m_records = readRecords(path());
    m_index.clear();
    for (qsizetype i = 0; i < m_records.size(); ++i)
        indexRecord(i);
    m_loaded = true;
    BuildUidMap(m_sessionHost);
}

void ChangeStore::indexRecord(qsizetype index)
{
    m_index[bucketOf(m_records[index])].append(index);
}

qsizetype ChangeStore::find(const QString &kind, const QString &key) const
{
    const QString prefix = prefixOf(kind, key);
    const auto bucket = m_index.constFind(bucketOf(prefix));
    if (bucket == m_index.cend())
        return -1;
    for (const qsizetype i : *bucket) {
        if (m_records[i].startsWith(prefix))
            return i;
    }
    return -1;
}

QString ChangeStore::DeviceIdentity()
{
    if (!m_deviceIdentity.isEmpty())
        return m_deviceIdentity;
    const QString folder = QFileInfo(path()).absolutePath();
    const QString filePath = QDir(folder).filePath(QString::fromLatin1(deviceFileName));
    // One line: the identity, a blank, the folder.
    if (QFile file(filePath); file.open(QIODevice::ReadOnly)) {
        const QString line = QString::fromUtf8(file.read(4096)).trimmed();
        const qsizetype blank = line.indexOf(u' ');
        if (blank > 0 && line.mid(blank + 1) == folder)
            m_deviceIdentity = line.left(blank);
    }
    if (m_deviceIdentity.isEmpty()) {
        m_deviceIdentity
            = QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0');
        // Unsaved (a read-only folder), it lasts this run: the next makes another device.
        QSaveFile file(filePath);
        if (file.open(QIODevice::WriteOnly)) {
            file.write((m_deviceIdentity + u' ' + folder + QStringLiteral("\r\n")).toUtf8());
            file.commit();
        }
    }
    return m_deviceIdentity;
}

void ChangeStore::StoreRecord(const QString &kind, const QString &key, const QString &value)
{
    ensureLoaded();
    const QString record = prefixOf(kind, key) + singleLine(value);
    const qsizetype index = find(kind, key);
    if (index < 0) {
        m_records << record;
        indexRecord(m_records.size() - 1);
        m_changed = true;
    } else if (m_records[index] != record) {
        m_records[index] = record;
        m_changed = true;
    }
}

bool ChangeStore::RemoveRecord(const QString &kind, const QString &key)
{
    ensureLoaded();
    const qsizetype index = find(kind, key);
    if (index < 0)
        return false;
    m_index[bucketOf(m_records[index])].removeOne(index);
    m_records[index] = QString();
    m_changed = true;
    return true;
}

QString ChangeStore::LookupRecord(const QString &kind, const QString &key)
{
    ensureLoaded();
    const qsizetype index = find(kind, key);
    if (index < 0)
        return {};
    return m_records[index].mid(prefixOf(kind, key).size());
}

void ChangeStore::BuildUidMap(const QString &hostAddress)
{
    ensureLoaded();
    m_uidTable.clear();
    const QString prefix = localItemKind + QStringLiteral(" LOCURI=") + HostKey(hostAddress) + u'+';
    static const QString end = QStringLiteral("END;");
    for (const QString &record : std::as_const(m_records)) {
        if (record.isNull() || !record.startsWith(prefix))
            continue;
        const qsizetype endAt = record.indexOf(end, prefix.size());
        if (endAt < 0)
            continue;
        const QString localId
            = QUrl::fromPercentEncoding(record.mid(prefix.size(), endAt - prefix.size()).toUtf8());
        const QString uid = record.mid(endAt + end.size()).trimmed();
        // The last record of a UID wins, whatever the case of its letters.
        m_uidTable.erase(uid);
        m_uidTable.emplace(uid, localId);
    }
}

std::optional<QString> ChangeStore::UidToLocalId(const QString &uid) const
{
    const auto found = m_uidTable.find(uid);
    if (found == m_uidTable.end())
        return std::nullopt;
    return found->second;
}

QList<std::pair<QString, QString>> ChangeStore::UidTable() const
{
    QList<std::pair<QString, QString>> table;
    table.reserve(static_cast<qsizetype>(m_uidTable.size()));
    for (const auto &[uid, localId] : m_uidTable)
        table.append({ uid, localId });
    return table;
}

QStringList ChangeStore::records()
{
    ensureLoaded();
    QStringList live;
    for (const QString &record : std::as_const(m_records)) {
        if (!record.isNull())
            live << record;
    }
    return live;
}

bool ChangeStore::SaveChangeStore(QString *error)
{
    if (!m_changed)
        return true;
    // Windows-1252 like the program's other files; UTF-8 with its mark only when a record holds
    // a character the code page lacks, so that no character turns into "?".
    const QStringList live = records();
    const bool codePage = std::all_of(live.cbegin(), live.cend(), fitsCodePage);
    QByteArray bytes = codePage ? QByteArray() : utf8Mark;
    for (const QString &record : live) {
        bytes += codePage ? Win1252::encode(record) : record.toUtf8();
        bytes += "\r\n";
    }
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    m_changed = false;
    return true;
}
