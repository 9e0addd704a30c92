/*
 * Writes a group send's journal as lines of percent-encoded, tab-separated fields, each headed by
 * a checksum, and reads it back into a Run. begin writes the run record and one recipient record
 * per contact to a temporary file, syncs it and renames it over the journal. reopen then keeps a
 * handle for appending, on which markAttempt and markOutcome each add one line followed by
 * fdatasync. read replays the lines in order: a try line makes its recipient Unknown until a later
 * sent, failed or unknown line gives the outcome, and the first cut or damaged line ends the
 * replay.
 */
#include "group_send_journal.h"

#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// Record kinds, the first field of every line; outcome lines use the words of stateRecord instead.
const QByteArray runRecord = "run";
const QByteArray recipientRecord = "to";
const QByteArray attemptRecord = "try";

// NotYetSent has no record and yields an empty kind: a recipient is in that state only because no
// line about it follows its recipient record.
QByteArray stateRecord(GroupSendJournal::State state)
{
    switch (state) {
    case GroupSendJournal::State::Sent:
        return "sent";
    case GroupSendJournal::State::Failed:
        return "failed";
    case GroupSendJournal::State::Unknown:
        return "unknown";
    case GroupSendJournal::State::NotYetSent:
        break;
    }
    return {};
}

// Fields are percent-encoded, so a tab or a line break in a name or the message cannot split a
// record; each line carries a checksum, so a line half written when the power went is known.
QByteArray line(const QStringList &fields)
{
    QByteArrayList encoded;
    for (const QString &field : fields)
        encoded << QUrl::toPercentEncoding(field);
    const QByteArray payload = encoded.join('\t');
    // The payload's checksum in hex, padded to four digits, then a space and the payload, so the
    // checksum always fills exactly the first four bytes, as fieldsOf expects; a checksum of
    // 0x3a7, for example, is written 03a7.
    return QByteArray::number(qChecksum(payload), 16).rightJustified(4, '0') + ' ' + payload + '\n';
}

std::optional<QStringList> fieldsOf(const QByteArray &record)
{
    // A line whose fifth byte is not the space after the checksum counts as cut or damaged.
    if (record.indexOf(' ') != 4)
        return std::nullopt;
    const QByteArray payload = record.mid(5);
    bool ok = false;
    // The stored hex must parse and match the payload's checksum; either failure makes read stop
    // at this line.
    if (record.left(4).toUShort(&ok, 16) != qChecksum(payload) || !ok)
        return std::nullopt;
    QStringList fields;
    // Splitting on tabs is safe because percent-encoding leaves no tab inside a field.
    for (const QByteArray &field : payload.split('\t'))
        fields << QUrl::fromPercentEncoding(field);
    return fields;
}

bool writeAll(int handle, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes: the loop goes on from where it stopped, retries a
        // call interrupted by a signal, and gives up on any other error or on a write of nothing.
        const ssize_t written = ::write(handle, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// A new or renamed file survives a power cut only once its folder is on the disk too.
void syncFolderOf(const QString &path)
{
    // The folder is opened read-only just to fsync it; a folder that cannot be opened is left
    // unsynced, with no error reported.
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (folder < 0)
        return;
    ::fsync(folder);
    ::close(folder);
}

}

int GroupSendJournal::Run::count(State state) const
{
    return int(std::count_if(
        recipients.cbegin(), recipients.cend(), [&](const Recipient &r) { return r.state == state; }));
}

GroupSendJournal::GroupSendJournal(QString path)
    : m_path(std::move(path))
{
}

GroupSendJournal::~GroupSendJournal()
{
    if (m_handle >= 0)
        ::close(m_handle);
}

bool GroupSendJournal::begin(const Run &run)
{
    // A run record with the start time to the millisecond, then recipient records numbered from 0,
    // which read accepts only in that order.
    QByteArray header = line({ QString::fromLatin1(runRecord), run.startedAt.toString(Qt::ISODateWithMs), run.user,
        run.senderNumber, run.text });
    for (int i = 0; i < run.recipients.size(); ++i) {
        const Recipient &r = run.recipients.at(i);
        header += line({ QString::fromLatin1(recipientRecord), QString::number(i), r.name, r.prefix, r.number });
    }
    // The list goes to the disk whole or not at all: a part of it would finish a send to fewer.
    const QString temporary = m_path + QStringLiteral(".new");
    const QByteArray name = QFile::encodeName(temporary);
    // Owner-only permissions, since the journal holds the account user and the message; O_TRUNC
    // clears a temporary file left by an earlier failed begin.
    const int handle = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (handle < 0)
        return false;
    // The data is synced before the rename, so the renamed journal never names content still only
    // in memory.
    const bool written = writeAll(handle, header) && ::fsync(handle) == 0;
    ::close(handle);
    // On any failure the temporary file goes and an existing journal is left as it was.
    if (!written || ::rename(name.constData(), QFile::encodeName(m_path).constData()) != 0) {
        ::unlink(name.constData());
        return false;
    }
    syncFolderOf(m_path);
    // Later marks are appended through a fresh handle on the renamed file.
    return reopen();
}

bool GroupSendJournal::reopen()
{
    if (m_handle >= 0)
        ::close(m_handle);
    // No O_CREAT: reopening fails when the journal does not exist.
    m_handle = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    return m_handle >= 0;
}

bool GroupSendJournal::markAttempt(int index)
{
    return append({ QString::fromLatin1(attemptRecord), QString::number(index) });
}

bool GroupSendJournal::markOutcome(int index, State state, const QString &answer)
{
    return append({ QString::fromLatin1(stateRecord(state)), QString::number(index), answer });
}

bool GroupSendJournal::append(const QStringList &fields)
{
    // Each mark is synced before the caller goes on; with no open handle nothing is written and
    // false is returned.
    return m_handle >= 0 && writeAll(m_handle, line(fields)) && ::fdatasync(m_handle) == 0;
}

void GroupSendJournal::remove()
{
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = -1;
    QFile::remove(m_path);
    // Syncing the folder makes the deletion itself survive a power cut.
    syncFolderOf(m_path);
}

std::optional<GroupSendJournal::Run> GroupSendJournal::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Run run;
    bool started = false;
    while (!file.atEnd()) {
        const QByteArray raw = file.readLine();
        // A last line without its end, or with a wrong checksum, was cut short: what follows
        // it cannot have been written after it.
        if (!raw.endsWith('\n'))
            break;
        const std::optional<QStringList> fields = fieldsOf(raw.chopped(1));
        if (!fields || fields->isEmpty())
            break;
        const QByteArray kind = fields->first().toLatin1();
        // Only the first run record starts the run; a second one falls through, has no number in
        // its index field and makes the whole journal unreadable.
        if (kind == runRecord && fields->size() == 5 && !started) {
            started = true;
            run.startedAt = QDateTime::fromString(fields->at(1), Qt::ISODateWithMs);
            run.user = fields->at(2);
            run.senderNumber = fields->at(3);
            run.text = fields->at(4);
            continue;
        }
        // A record before the run record, or with no index, makes the journal unreadable, unlike a
        // cut line, which only ends it.
        if (!started || fields->size() < 2)
            return std::nullopt;
        bool ok = false;
        const int index = fields->at(1).toInt(&ok);
        // A recipient record is taken only when its index equals the count so far: 0 first, then
        // 1, and so on.
        if (kind == recipientRecord && fields->size() == 5 && index == run.recipients.size()) {
            run.recipients.append({ fields->at(2), fields->at(3), fields->at(4), State::NotYetSent, QString() });
            continue;
        }
        if (!ok || index < 0 || index >= run.recipients.size())
            return std::nullopt;
        Recipient &recipient = run.recipients[index];
        // A try without a later outcome leaves the recipient Unknown with an empty answer; a try
        // after an earlier outcome overrides it.
        if (kind == attemptRecord) {
            recipient.state = State::Unknown;
            recipient.answer.clear();
            continue;
        }
        // The kind must be one of the three outcome words, with exactly index and answer after it.
        const State states[] = { State::Sent, State::Failed, State::Unknown };
        const auto state = std::find_if(
            std::begin(states), std::end(states), [&](State s) { return stateRecord(s) == kind; });
        if (state == std::end(states) || fields->size() != 3)
            return std::nullopt;
        recipient.state = *state;
        recipient.answer = fields->at(2);
    }
    // A journal with no run record or no recipients yields nothing, as does a file that cannot be
    // opened.
    if (!started || run.recipients.isEmpty())
        return std::nullopt;
    return run;
}
