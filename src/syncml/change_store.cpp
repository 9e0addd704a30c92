#include "change_store.h"

#include "app_folder.h"
#include "win1252.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <optional>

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

// The records in Windows-1252, or none when one holds a character the code page lacks.
std::optional<QByteArray> codePageBytes(const QStringList &records)
{
    QByteArray bytes;
    for (const QString &record : records) {
        // Most records are plain ASCII, which needs no round trip to prove it fits.
        if (std::all_of(record.cbegin(), record.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
            bytes += record.toLatin1();
        } else {
            const QByteArray encoded = Win1252::encode(record);
            if (Win1252::decode(encoded) != record)
                return std::nullopt;
            bytes += encoded;
        }
        bytes += "\r\n";
    }
    return bytes;
}

QStringList recordsOf(const QByteArray &bytes)
{
    if (bytes.startsWith(utf8Mark)) {
        // Only our own mark goes: a second one is part of the first record.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        return Win1252::splitLines(utf8(bytes.mid(utf8Mark.size())));
    }
    return Win1252::splitLines(Win1252::decode(bytes));
}

QByteArray hashOf(const QByteArray &fileBytes)
{
    return QCryptographicHash::hash(fileBytes, QCryptographicHash::Sha256).toHex();
}

// The journal's first line: the file it extends.
QByteArray journalBaseLine(const QByteArray &fileHash)
{
    return "base " + fileHash;
}

// "S" for a stored record, "R" for a removed one, then the length of the prefix that finds it;
// the journal is UTF-8 whatever the file's code page.
QByteArray journalLine(char operation, const QString &prefix, const QString &record)
{
    return operation + QByteArray::number(prefix.size()) + ' ' + record.toUtf8() + "\r\n";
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

QString ChangeStore::journalPath() const
{
    return path() + QStringLiteral("-journal");
}

void ChangeStore::ensureLoaded()
{
    if (m_loaded)
        return;
    QFile file(path());
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    m_records = recordsOf(bytes);
    m_index.clear();
    for (qsizetype i = 0; i < m_records.size(); ++i)
        indexRecord(i);
    m_loaded = true;
    BuildUidMap(m_sessionHost);
    replayJournal(hashOf(bytes));
}

// The journal's changes are taken when it extends the file as it is now, a batch at a time; a
// batch cut short by a kill, and everything from a damaged line on, are left out. A journal that
// does not end with a whole batch is started again with the batches taken.
void ChangeStore::replayJournal(const QByteArray &fileHash)
{
    m_fileHash = fileHash;
    QFile file(journalPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    const QByteArray base = journalBaseLine(fileHash) + "\r\n";
    if (!bytes.startsWith(base))
        return;
    qsizetype takenUpTo = base.size();
    QList<std::pair<QString, QString>> batch; // (prefix, record); a null record for a removal
    for (qsizetype at = base.size(); at < bytes.size();) {
        const qsizetype end = bytes.indexOf("\r\n", at);
        if (end < 0)
            break;
        const QString text = QString::fromUtf8(bytes.mid(at, end - at));
        at = end + 2;
        if (text == u"C") {
            for (const auto &[prefix, record] : std::as_const(batch)) {
                if (record.isNull())
                    removeLine(prefix);
                else
                    storeLine(prefix, record);
            }
            batch.clear();
            takenUpTo = at;
            continue;
        }
        const qsizetype blank = text.indexOf(u' ');
        bool number = false;
        const qsizetype prefixSize = blank < 0 ? -1 : text.mid(1, blank - 1).toLongLong(&number);
        if (!number || prefixSize < 2 || blank + prefixSize >= text.size())
            break;
        const QString record = text.mid(blank + 1);
        const QString prefix = record.left(prefixSize);
        // What we write: a prefix ends with a blank, and no record holds a line break.
        if (!prefix.endsWith(u' ') || record.contains(u'\r') || record.contains(u'\n'))
            break;
        if (text.startsWith(u'S'))
            batch.append({ prefix, record });
        else if (text.startsWith(u'R') && record == prefix)
            batch.append({ prefix, QString() });
        else
            break;
    }
    m_journalStarted = takenUpTo == bytes.size();
    if (!m_journalStarted)
        m_unsaved = bytes.mid(base.size(), takenUpTo - base.size());
}

void ChangeStore::indexRecord(qsizetype index)
{
    m_index[bucketOf(m_records[index])].append(index);
}

qsizetype ChangeStore::find(const QString &prefix) const
{
    const auto bucket = m_index.constFind(bucketOf(prefix));
    if (bucket == m_index.cend())
        return -1;
    for (const qsizetype i : *bucket) {
        if (m_records[i].startsWith(prefix))
            return i;
    }
    return -1;
}

bool ChangeStore::storeLine(const QString &prefix, const QString &record)
{
    const qsizetype index = find(prefix);
    if (index >= 0 && m_records[index] == record)
        return false;
    if (index < 0) {
        m_records << record;
        indexRecord(m_records.size() - 1);
        trackUid(m_records.size() - 1);
    } else {
        untrackUid(index);
        m_records[index] = record;
        trackUid(index);
    }
    return true;
}

bool ChangeStore::removeLine(const QString &prefix)
{
    const qsizetype index = find(prefix);
    if (index < 0)
        return false;
    untrackUid(index);
    m_index[bucketOf(m_records[index])].removeOne(index);
    m_records[index] = QString();
    return true;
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
    const QString prefix = prefixOf(kind, key);
    const QString record = prefix + singleLine(value);
    if (storeLine(prefix, record))
        m_unsaved += journalLine('S', prefix, record);
}

bool ChangeStore::RemoveRecord(const QString &kind, const QString &key)
{
    ensureLoaded();
    const QString prefix = prefixOf(kind, key);
    if (!removeLine(prefix))
        return false;
    m_unsaved += journalLine('R', prefix, prefix);
    return true;
}

QString ChangeStore::LookupRecord(const QString &kind, const QString &key)
{
    ensureLoaded();
    const QString prefix = prefixOf(kind, key);
    const qsizetype index = find(prefix);
    if (index < 0)
        return {};
    return m_records[index].mid(prefix.size());
}

// From then on the table follows every record stored or removed, at the cost of that record.
void ChangeStore::BuildUidMap(const QString &hostAddress)
{
    ensureLoaded();
    m_uidPrefix = localItemKind + QStringLiteral(" LOCURI=") + HostKey(hostAddress) + u'+';
    m_uidRecords.clear();
    for (qsizetype i = 0; i < m_records.size(); ++i)
        trackUid(i);
}

std::optional<ChangeStore::UidRecord> ChangeStore::uidRecordAt(qsizetype index) const
{
    static const QString end = QStringLiteral("END;");
    const QString &record = m_records[index];
    if (m_uidPrefix.isEmpty() || record.isNull() || !record.startsWith(m_uidPrefix))
        return std::nullopt;
    const qsizetype endAt = record.indexOf(end, m_uidPrefix.size());
    if (endAt < 0)
        return std::nullopt;
    return UidRecord { index, record.mid(endAt + end.size()).trimmed(),
        QUrl::fromPercentEncoding(record.mid(m_uidPrefix.size(), endAt - m_uidPrefix.size()).toUtf8()) };
}

void ChangeStore::trackUid(qsizetype index)
{
    std::optional<UidRecord> entry = uidRecordAt(index);
    if (!entry)
        return;
    QList<UidRecord> &records = m_uidRecords[entry->uid.toCaseFolded()];
    const auto at = std::find_if(records.begin(), records.end(),
        [index](const UidRecord &record) { return record.position > index; });
    records.insert(at, std::move(*entry));
}

void ChangeStore::untrackUid(qsizetype index)
{
    const std::optional<UidRecord> entry = uidRecordAt(index);
    if (!entry)
        return;
    const QString folded = entry->uid.toCaseFolded();
    QList<UidRecord> &records = m_uidRecords[folded];
    records.removeIf([index](const UidRecord &record) { return record.position == index; });
    if (records.isEmpty())
        m_uidRecords.remove(folded);
}

std::optional<QString> ChangeStore::UidToLocalId(const QString &uid) const
{
    const auto found = m_uidRecords.constFind(uid.toCaseFolded());
    if (found == m_uidRecords.cend())
        return std::nullopt;
    return found->last().localId;
}

QList<std::pair<QString, QString>> ChangeStore::UidTable() const
{
    QList<std::pair<QString, QString>> table;
    table.reserve(m_uidRecords.size());
    for (const QList<UidRecord> &records : m_uidRecords)
        table.append({ records.last().uid, records.last().localId });
    std::sort(table.begin(), table.end(),
        [](const auto &a, const auto &b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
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
    if (m_unsaved.isEmpty() && !m_journalStarted)
        return true;
    // Windows-1252 like the program's other files; UTF-8 with its mark only when a record holds
    // a character the code page lacks, so that no character turns into "?".
    const QStringList live = records();
    std::optional<QByteArray> codePage = codePageBytes(live);
    QByteArray bytes = codePage ? std::move(*codePage) : utf8Mark;
    if (!codePage) {
        for (const QString &record : live)
            bytes += record.toUtf8() + "\r\n";
    }
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // A journal left behind names the file before this one: no later load takes it.
    m_fileHash = hashOf(bytes);
    m_unsaved.clear();
    m_journalStarted = false;
    m_journalBroken = false;
    QFile::remove(journalPath());
    return true;
}

bool ChangeStore::SaveChangesSoFar(QString *error)
{
    if (m_unsaved.isEmpty())
        return true;
    if (m_journalBroken)
        return SaveChangeStore(error);
    const QByteArray batch = m_unsaved + "C\r\n";
    if (!m_journalStarted)
        return startJournal(batch, error);
    QFile file(journalPath());
    // One write: a kill cuts at most this batch, which then lacks its closing line.
    if (!file.open(QIODevice::Append | QIODevice::Unbuffered) || file.write(batch) != batch.size()) {
        if (error)
            *error = file.errorString();
        // What was written in part must not join the next batch: the whole file goes next time.
        m_journalBroken = true;
        return false;
    }
    m_unsaved.clear();
    return true;
}

// A new journal for the file as it stands, holding every change since it was written.
bool ChangeStore::startJournal(const QByteArray &lines, QString *error)
{
    QSaveFile file(journalPath());
    const QByteArray bytes = journalBaseLine(m_fileHash) + "\r\n" + lines;
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    m_unsaved.clear();
    m_journalStarted = true;
    return true;
}
