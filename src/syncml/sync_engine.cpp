#include "sync_engine.h"

#include "change_store.h"
#include "clock.h"
#include "dialogs.h"
#include "sync_answer.h"
#include "sync_session.h"
#include "text_helpers.h"
#include "translator.h"
#include "vcard_codec.h"

#include <QSet>
#include <QTextStream>
#include <algorithm>
#include <limits>

namespace {

const QString receivedAnchor = QStringLiteral("NEXTrecebido=");
const QString sentAnchorKey = QStringLiteral("NEXTenviado=");
// Left by earlier versions while a session had not ended well; dropped once one does.
const QString unfinishedKey = QStringLiteral("UNFINISHED=");
const QString lastSyncSuffix = QStringLiteral("+lastsync=");
// The same moment to the millisecond: when the session took the list of local changes.
const QString changesTakenSuffix = QStringLiteral("+changestaken=");
const QString allGroups = QStringLiteral("All");
// Pending marks: an Add still to go, and one that went without its acknowledgement.
const QString addToGo = QStringLiteral("Add");
const QString addSent = QStringLiteral("AddSent");

// Bounds of a server's package: messages in a row that bring nothing, and messages in all.
constexpr int maxIdleExchanges = 20;
constexpr int maxExchanges = 5000;

// Room left in a message for its header, statuses and the closing elements.
constexpr int messageMargin = 1024;

int serializedSize(const QDomElement &element)
{
    QString text;
    QTextStream stream(&text);
    element.save(stream, 0);
    stream.flush();
    return int(text.size());
}

bool hasFinal(const QDomElement &root)
{
    return !FindNode(root, { QStringLiteral("SyncBody"), QStringLiteral("Final") }).isNull();
}

}

SyncEngine::SyncEngine(SyncSession &session, ChangeStore &store, ContactStore &contacts)
    : m_session(session)
    , m_store(store)
    , m_contacts(contacts)
    , m_messages(session)
{
}

void SyncEngine::requestCancel()
{
    // The exchange in progress finishes: the server's answer to it is still read and stored.
    if (m_syncRunning)
        m_session.cancelRequested = true;
}

void SyncEngine::abortSession()
{
    if (!m_syncRunning)
        return;
    m_session.cancelRequested = true;
    m_messages.transport().abort();
}

void SyncEngine::report(const QString &key, const QString &tail)
{
    if (m_hooks.report)
        m_hooks.report({ key, tail });
}

void SyncEngine::showProgress()
{
    if (m_hooks.progress)
        m_hooks.progress(m_itemsSent, m_itemsReceived);
}

void SyncEngine::RunSyncSession(bool slowSyncChosen)
{
    if (m_syncRunning) {
        m_session.cancelRequested = true;
        return;
    }
    m_itemsSent = 0;
    m_itemsReceived = 0;
    // Edits made here that a slow sync did not carry go in one two-way session more.
    if (runSession(slowSyncChosen, false))
        runSession(false, true);
}

bool SyncEngine::runSession(bool slowSyncChosen, bool followingUp)
{
    m_syncRunning = true;
    m_session.StartSession();
    m_lastSentAnchor.clear();
    m_nothingApplied = false;
    m_waiting.clear();
    m_nextWaiting = 0;
    m_editedHere.clear();
    m_sentChanges.clear();
    m_unpaired.clear();
    m_unpairedByCard.clear();
    m_unpairedByName.clear();
    m_editsToResend = false;
    m_followUp = false;
    m_session.deviceNumber = m_store.DeviceIdentity();
    m_store.setSessionHost(m_session.hostAddress);
    if (m_hooks.started && !followingUp)
        m_hooks.started();

    if (!checkEntries() || !firstExchange(slowSyncChosen)) {
        End();
        return false;
    }
    if (!sendLocalPackage()) {
        End();
        return false;
    }
    exchangeLoop();
    m_store.BuildUidMap(m_session.hostAddress);
    End();
    return m_followUp;
}

bool SyncEngine::checkEntries()
{
    const std::pair<const QString *, std::pair<const char *, Entry>> entries[] = {
        { &m_session.hostAddress, { "Insert host address", Entry::Host } },
        { &m_session.userName, { "Insert user ID", Entry::User } },
        { &m_session.password, { "Insert password", Entry::Password } },
        { &m_session.databaseName, { "Insert database name", Entry::Database } },
    };
    for (const auto &[value, missing] : entries) {
        if (!value->trimmed().isEmpty())
            continue;
        Dialogs::instance().message(Translate(QString::fromLatin1(missing.first)));
        if (m_hooks.focusEntry)
            m_hooks.focusEntry(missing.second);
        return false;
    }
    // A server change to the contact being edited would throw away what the user typed.
    if (m_contacts.ClientDataSetPhotos().isEditing() || m_contacts.ClientDataSetNamesGroups().isEditing()) {
        Dialogs::instance().message(
            Translate(QStringLiteral("Validate or cancel the contact you are editing, then synchronize.")));
        return false;
    }
    return true;
}

bool SyncEngine::firstExchange(bool slowSyncChosen)
{
    showGroupOfSession();
    m_messages.BeginMessage();
    m_messages.AddDevInfGet();
    m_messages.AddDevInfPut();
    const QString anchorKey = m_session.hostAddress + m_session.databaseName;
    // A session cut short (a kill, a Stop, a failure) leaves the anchors as they were on both
    // sides: the next one stays two-way and sends again what the server did not acknowledge.
    m_unfinishedKey = anchorKey + unfinishedKey;
    m_slowSync = m_store.LookupRecord(ChangeStore::anchorKind, anchorKey + receivedAnchor).isEmpty()
        || slowSyncChosen;
    m_lastSentAnchor = m_store.LookupRecord(ChangeStore::anchorKind, anchorKey + sentAnchorKey);
    keepLocalIdsFresh();
    m_sentAnchor = m_session.MakeNextAnchor();
    std::optional<QString> last;
    if (!m_slowSync && !m_lastSentAnchor.isEmpty())
        last = m_lastSentAnchor;
    m_messages.AddAlert(m_slowSync ? QStringLiteral("201") : QStringLiteral("200"), last, m_sentAnchor);
    if (!m_messages.ExchangeMessage())
        return false;

    m_lastSyncTime = m_store.LookupRecord(ChangeStore::lastSyncKind, m_session.serverSource + lastSyncSuffix);
    m_lastSyncMoment = QDateTime::fromString(
        m_store.LookupRecord(ChangeStore::lastSyncKind, m_session.serverSource + changesTakenSuffix),
        Qt::ISODateWithMs);
    const QDomElement root = m_messages.AnswerRoot();
    const QString status = FindNodeText(
        root, { QStringLiteral("SyncBody"), QStringLiteral("Status"), QStringLiteral("Data") });
    if (status != u"212" && status != u"201") {
        m_session.setError(headerFailure(status));
        return false;
    }
    m_session.authenticatedAs = m_session.hostAddress + u':' + m_session.userName;
    m_session.sendCredentials = status == u"201";
    const QString respUri = FindNodeText(root, { QStringLiteral("SyncHdr"), QStringLiteral("RespURI") });
    if (!respUri.isEmpty())
        m_session.targetAddress = respUri;
    return true;
}

// Only a refused login is the user's or password's fault; a busy server is not.
SyncReportLine SyncEngine::headerFailure(const QString &status)
{
    if (status == u"503")
        return { QStringLiteral("The server is busy: try again in a few minutes") };
    return { QStringLiteral("Error from server (check user and password)") };
}

// The server's answer to the message before: a status for each of its commands.
void SyncEngine::handleAnswer()
{
    for (const QDomElement &command : m_messages.ServerBodyCommands())
        HandleServerCommand(command);
}

// Our package may take several messages: each within the server's size, Final on the last.
bool SyncEngine::sendLocalPackage()
{
    m_messages.BeginMessage();
    handleAnswer();
    SendLocalChanges();
    // Written before the package goes: a kill from now on leaves the ids just given and what
    // waits for the server's acknowledgement.
    m_store.SaveChangesSoFar();
    bool more = addWaitingChanges();
    for (;;) {
        showProgress();
        if (!m_messages.ExchangeMessage(!more))
            return false;
        if (!more)
            return true;
        if (m_hooks.letInputThrough)
            m_hooks.letInputThrough();
        if (m_session.cancelRequested)
            return true;
        m_messages.BeginMessage();
        handleAnswer();
        more = addWaitingChanges();
    }
}

void SyncEngine::exchangeLoop()
{
    int idleExchanges = 0;
    for (int exchanges = 0;; ++exchanges) {
        m_nothingApplied = true;
        m_messages.BeginMessage();
        handleAnswer();
        m_messages.AddMap();
        // The server's package goes on: ask for its next message.
        const bool serverDone = hasFinal(m_messages.AnswerRoot());
        if (!serverDone)
            m_messages.AddAlert(QStringLiteral("222"), std::nullopt, QString());
        // A package that never ends, empty or not, would keep the session going for ever.
        idleExchanges = m_nothingApplied && !serverDone ? idleExchanges + 1 : 0;
        if (idleExchanges > maxIdleExchanges || exchanges >= maxExchanges) {
            m_session.setError({ QStringLiteral("SyncML protocol error") });
            return;
        }
        showProgress();
        if (m_hooks.letInputThrough)
            m_hooks.letInputThrough();
        if (m_session.cancelRequested || !m_session.errorText.isEmpty() || (m_nothingApplied && serverDone))
            return;
        if (!m_messages.ExchangeMessage())
            return;
    }
}

void SyncEngine::End()
{
    m_syncRunning = false;
    if (m_listScopeSet) {
        m_contacts.listStateProvider = std::move(m_savedStateProvider);
        m_savedStateProvider = nullptr;
        m_listScopeSet = false;
    }
    m_contacts.RefreshContactStore();

    const bool succeeded = m_session.errorText.isEmpty() && !m_session.cancelRequested && m_nothingApplied;
    if (succeeded)
        queueUnpairedAsNew();
    m_followUp = succeeded && m_editsToResend;
    if (succeeded) {
        m_lastSyncTime = DateTimeText(Now());
        m_store.StoreRecord(
            ChangeStore::lastSyncKind, m_session.serverSource + lastSyncSuffix, m_lastSyncTime);
        m_store.StoreRecord(ChangeStore::lastSyncKind, m_session.serverSource + changesTakenSuffix,
            m_changesTakenAt.toString(Qt::ISODateWithMs));
        // Only a session the server saw to its end moves its anchor: ours follows it then alone.
        m_store.StoreRecord(ChangeStore::anchorKind,
            m_session.hostAddress + m_session.databaseName + sentAnchorKey, m_sentAnchor);
        m_store.RemoveRecord(ChangeStore::anchorKind, m_unfinishedKey);
    }
    // Saved after every session: a program killed later must not forget what the server knows.
    // Without the records the next session would take the server's items for new ones.
    if (QString reason; !m_store.SaveChangeStore(&reason) && m_session.errorText.isEmpty()) {
        m_session.setError({ QStringLiteral("The synchronization records could not be saved to "),
            m_store.path() + QStringLiteral(": ") + reason });
        m_followUp = false;
    }
    // A session that follows at once keeps the window as it is, report included.
    if (m_hooks.ended && !m_followUp)
        m_hooks.ended();

    if (!m_session.errorText.isEmpty()) {
        Dialogs::instance().message(m_session.errorText);
        report(m_session.errorLine.key, m_session.errorLine.tail);
    } else if (m_session.cancelRequested) {
        report(QStringLiteral("Canceled by the user"));
    } else if (succeeded && !m_followUp) {
        report(QStringLiteral("Synchronization was successful."));
    }
}

// Local ids already in the store are never handed out again, even when the counter kept in the
// settings file was lost with a killed program.
void SyncEngine::keepLocalIdsFresh()
{
    m_store.BuildUidMap(m_session.hostAddress);
    qint64 highest = -1;
    for (const auto &entry : m_store.UidTable()) {
        // Ids our counter cannot have reached are not ours; they must not run it past its range.
        bool number = false;
        const qint64 id = entry.second.toLongLong(&number);
        if (number && id < std::numeric_limits<int>::max() / 2)
            highest = std::max(highest, id);
    }
    // A counter beyond the ids we hand out comes from a damaged settings file: counting on from it
    // would run past the end of its range.
    if (m_session.localIdCounter >= std::numeric_limits<int>::max() / 2)
        m_session.localIdCounter = 0;
    if (m_session.localIdCounter <= highest)
        m_session.localIdCounter = int(highest + 1);
}

// A contact that came from the server goes back with what else the server's card held; once
// renamed here, under a structured name made from its new name.
void SyncEngine::rememberServerCard(const QString &itemKey, const ServerCardParts &parts, qint64 contact)
{
    const TmeuPhotosData applied = m_contacts.contactCache().value(contact);
    m_store.StoreRecord(ChangeStore::serverCardKind, itemKey,
        ServerCardRecord { parts, applied.ModificationTime, applied.Name }.encode());
}

ServerCardParts SyncEngine::serverPartsFor(const QString &itemKey, const QString &contactName)
{
    std::optional<ServerCardRecord> record
        = ServerCardRecord::decode(m_store.LookupRecord(ChangeStore::serverCardKind, itemKey));
    if (!record)
        return {};
    if (record->contactName != contactName) {
        record->parts.structuredName.reset();
        record->contactName = contactName;
        m_store.StoreRecord(ChangeStore::serverCardKind, itemKey, record->encode());
    }
    return record->parts;
}

// Changed after the last session took its list of changes, and not by that session itself.
bool SyncEngine::changedSinceLastSync(const TmeuPhotosData &contact, const QString &itemKey)
{
    const bool changed = m_lastSyncMoment.isValid() ? contact.modificationTime() > m_lastSyncMoment
                                                    : DateTimeText(contact.modificationTime()) > m_lastSyncTime;
    if (!changed)
        return false;
    const std::optional<ServerCardRecord> record
        = ServerCardRecord::decode(m_store.LookupRecord(ChangeStore::serverCardKind, itemKey));
    return !record || record->appliedAt != contact.ModificationTime;
}

// The list shows the session's scope: one group for the service's server, every contact
// otherwise; the search filter is off while the session runs, so hidden rows are not taken for
// deleted ones.
void SyncEngine::showGroupOfSession()
{
    const QString group = m_session.databaseName;
    const bool showGroup = group != allGroups && m_session.groupLimited;
    if (m_hooks.showGroup)
        m_hooks.showGroup(group, showGroup);
    m_savedStateProvider = m_contacts.listStateProvider;
    m_listScopeSet = true;
    m_contacts.listStateProvider = [group, showGroup](ListState &state) {
        state.showGroup = showGroup;
        state.pickerText = group;
        state.filterOn = false;
        state.searchName.clear();
        state.searchCountry.clear();
        state.searchPrefix.clear();
        state.searchPhone.clear();
    };
    m_contacts.RefreshContactStore();
    buildUidIndex();
}

void SyncEngine::buildUidIndex()
{
    m_contactOfUid.clear();
    const auto &contacts = m_contacts.contactCache();
    for (const valoresDeTabelas &row : m_contacts.membershipCache()) {
        if (row.deleted)
            continue;
        if (const auto contact = contacts.find(row.OrderPhotos);
            contact && !contact->UID.isEmpty())
            m_contactOfUid.insert(contact->UID.toLower(), row.OrderPhotos);
    }
}

std::optional<qint64> SyncEngine::contactByUid(const QString &uid) const
{
    const auto it = m_contactOfUid.constFind(uid.toLower());
    if (it == m_contactOfUid.cend() || !m_contacts.contactCache().contains(*it))
        return std::nullopt;
    return *it;
}

// The row of the session's group when the list shows one group, else the contact's first row.
bool SyncEngine::findMembershipRow(qint64 contact)
{
    const QString &group = m_session.databaseName;
    if (m_session.groupLimited && !group.isEmpty() && group != allGroups)
        return m_contacts.FindMembership(contact, group);
    return m_contacts.FindMembership(contact);
}

int SyncEngine::messageLimit() const
{
    // The server keeps our message and its answer in one buffer: leave it room for the answer.
    const qint64 serverLimit
        = m_session.serverMaxMsgSize > 0 ? qint64(m_session.serverMaxMsgSize) * 6 / 10 : defaultMessageLimit;
    return int(std::max<qint64>(4000, std::min<qint64>(serverLimit, defaultMessageLimit)));
}

void SyncEngine::SendLocalChanges()
{
    // Edits made from now on, even within this second, go in the next session.
    m_changesTakenAt = Now();
    const QList<std::pair<QString, QString>> uidTable = m_store.UidTable();
    QSet<QString> visited;
    const VisibleSet &rows = m_contacts.visibleSet();
    const auto &contacts = m_contacts.contactCache();
    for (int index = 0; index < rows.count(); ++index) {
        const auto contact = contacts.find(rows.at(index).contact);
        // A contact in several groups is one item.
        if (!contact || (!contact->UID.isEmpty() && visited.contains(contact->UID.toLower())))
            continue;
        visited.insert(contact->UID.toLower());
        const std::optional<QString> known = m_store.UidToLocalId(contact->UID);
        if (m_slowSync) {
            awaitPairing(rows.at(index).contact, *contact, known);
            continue;
        }
        if (!known) {
            const QString localId = m_session.TakeLocalId();
            const QString itemKey = ChangeStore::LocalItemKey(m_session.hostAddress, localId);
            m_store.StoreRecord(ChangeStore::localItemKind, itemKey, contact->UID);
            m_store.StoreRecord(ChangeStore::pendingKind, itemKey, addSent);
            queueChange({ QStringLiteral("Add"), contact->Name, contact->PhoneMobile, localId });
            continue;
        }
        const QString itemKey = ChangeStore::LocalItemKey(m_session.hostAddress, *known);
        QString pending = m_store.LookupRecord(ChangeStore::pendingKind, itemKey);
        // An Add whose session was cut short may have reached the server without our id: the
        // server then sends the card as its own, and it is paired here instead of sent again.
        if (pending == addSent) {
            awaitPairing(rows.at(index).contact, *contact, known);
            continue;
        }
        if (pending == addToGo) {
            m_store.StoreRecord(ChangeStore::pendingKind, itemKey, addSent);
            queueChange({ QStringLiteral("Add"), contact->Name, contact->PhoneMobile, *known,
                serverPartsFor(itemKey, contact->Name) });
            continue;
        }
        if (changedSinceLastSync(*contact, itemKey)) {
            m_editedHere.insert(*known);
            if (pending.isEmpty())
                pending = QStringLiteral("Replace");
            m_store.StoreRecord(ChangeStore::pendingKind, itemKey, pending);
        }
        if (!pending.isEmpty())
            queueChange({ pending, contact->Name, contact->PhoneMobile, *known, serverPartsFor(itemKey, contact->Name) });
    }
    if (m_slowSync)
        return;
    // The records of a deleted contact stay until the server acknowledges its Delete.
    for (const auto &[uid, localId] : uidTable) {
        if (!visited.contains(uid.toLower()) && !uid.isEmpty())
            queueChange({ QStringLiteral("Delete"), {}, {}, localId });
    }
}

// A slow sync sends nothing at first: the server's cards come and are paired here with the
// contacts they match, by the ids we know them by, else by name and number. Sending ours first
// would have the server pair them by its own rules, which keep neither side's edits and double
// what they fail to match. What is left unpaired, and every edit made here since the last good
// session, goes in a two-way session right after.
void SyncEngine::awaitPairing(qint64 id, const TmeuPhotosData &contact, const std::optional<QString> &localId)
{
    m_unpaired.insert(id);
    m_unpairedByCard.insert(pairingKey(contact.Name, contact.PhoneMobile), id);
    m_unpairedByName.insert(contact.Name.trimmed().toCaseFolded(), id);
    if (!localId)
        return;
    const QString itemKey = ChangeStore::LocalItemKey(m_session.hostAddress, *localId);
    if (changedSinceLastSync(contact, itemKey)
        || !m_store.LookupRecord(ChangeStore::pendingKind, itemKey).isEmpty()) {
        m_editedHere.insert(*localId);
        if (m_store.LookupRecord(ChangeStore::pendingKind, itemKey).isEmpty())
            m_store.StoreRecord(ChangeStore::pendingKind, itemKey, QStringLiteral("Replace"));
        if (m_slowSync && m_store.LookupRecord(ChangeStore::pendingKind, itemKey) == addSent)
            m_store.StoreRecord(ChangeStore::pendingKind, itemKey, QStringLiteral("Replace"));
    }
}

QString SyncEngine::pairingKey(const QString &name, const QString &mobile)
{
    QString digits;
    for (const QChar c : mobile) {
        if (c.isDigit() || c == u'+')
            digits += c;
    }
    return name.trimmed().toCaseFolded() + u'\n' + digits;
}

// The local contact a server card stands for: the same name and number, else, in a slow sync, the
// one contact of that name.
std::optional<qint64> SyncEngine::pairWithLocal(const ContactCard &card)
{
    std::optional<qint64> found;
    for (const qint64 contact : m_unpairedByCard.values(pairingKey(card.name, card.mobile))) {
        if (m_unpaired.contains(contact))
            found = contact;
    }
    if (!found && m_slowSync) {
        const QList<qint64> named = m_unpairedByName.values(card.name.trimmed().toCaseFolded());
        QList<qint64> candidates;
        for (const qint64 contact : named) {
            if (m_unpaired.contains(contact))
                candidates << contact;
        }
        if (candidates.size() == 1)
            found = candidates.first();
    }
    if (found)
        m_unpaired.remove(*found);
    return found;
}

// The local id of a paired contact, given now when it had none.
QString SyncEngine::localIdOf(qint64 contact)
{
    const QString uid = m_contacts.contactCache().value(contact).UID;
    if (const std::optional<QString> known = m_store.UidToLocalId(uid))
        return *known;
    const QString localId = m_session.TakeLocalId();
    m_store.StoreRecord(ChangeStore::localItemKind, ChangeStore::LocalItemKey(m_session.hostAddress, localId), uid);
    m_contactOfUid.insert(uid.toLower(), contact);
    return localId;
}

// After a slow sync: the contacts no server card stood for go to the server as new.
void SyncEngine::queueUnpairedAsNew()
{
    for (const qint64 contact : std::as_const(m_unpaired)) {
        const QString localId = localIdOf(contact);
        m_store.StoreRecord(
            ChangeStore::pendingKind, ChangeStore::LocalItemKey(m_session.hostAddress, localId), addToGo);
        m_editsToResend = true;
    }
    m_unpaired.clear();
}

void SyncEngine::queueChange(const LocalChange &change)
{
    m_sentChanges.insert(change.localId, change);
    m_waiting << change;
}

// A local change is delivered once the server acknowledged that item; anything else leaves it to
// be sent again by the next session.
void SyncEngine::handleItemStatus(const QString &command, const QString &localId, const QString &code)
{
    const QString itemKey = ChangeStore::LocalItemKey(m_session.hostAddress, localId);
    const bool gone = command == u"Delete" && (code.startsWith(u'2') || code == u"404");
    if (gone) {
        m_store.RemoveRecord(ChangeStore::localItemKind, itemKey);
        m_store.RemoveRecord(ChangeStore::serverCardKind, itemKey);
        m_store.RemoveRecord(ChangeStore::pendingKind, itemKey);
        return;
    }
    const bool accepted = code.startsWith(u'2') || (command == u"Add" && code == u"418");
    if (!accepted) {
        // A server that lost the item takes it anew.
        if (command == u"Replace" && code == u"404")
            m_store.StoreRecord(ChangeStore::pendingKind, itemKey, addToGo);
        report(QStringLiteral("Not accepted by the server, to be sent again: "),
            (m_sentChanges.contains(localId) ? m_sentChanges.value(localId).name : localId) + QStringLiteral(" (")
                + code + u')');
        return;
    }
    m_store.RemoveRecord(ChangeStore::pendingKind, itemKey);
    // Our edit of an item the server had deleted meanwhile: the server took it anew.
    if (command == u"Replace" && code == u"201") {
        const LocalChange sent = m_sentChanges.value(localId);
        report(QStringLiteral("Conflict, this computer's version kept; the server had deleted it: "),
            sent.name + QStringLiteral(" / ") + sent.mobile);
    }
}

bool SyncEngine::addWaitingChanges()
{
    QDomElement sync = m_messages.AddSync();
    int size = int(m_messages.OutgoingText().size()) + messageMargin;
    const int limit = messageLimit();
    bool first = true;
    while (m_nextWaiting < m_waiting.size()) {
        const LocalChange &change = m_waiting.at(m_nextWaiting);
        if (change.kind == u"Delete")
            m_messages.AddDeleteCommand(sync, change.localId);
        else
            m_messages.AddItemCommand(
                sync, change.kind, change.name, change.mobile, change.localId, change.serverParts);
        QDomElement added = sync.lastChildElement();
        const int cost = serializedSize(added);
        if (!first && size + cost > limit) {
            sync.removeChild(added);
            --m_session.commandNumber;
            return true;
        }
        size += cost;
        first = false;
        ++m_nextWaiting;
        ++m_itemsSent;
        if (change.kind == u"Delete") {
            report(QStringLiteral("Sent order to delete LocURI: "), change.localId);
        } else {
            const QString key = change.kind == u"Add" ? QStringLiteral("Sent to be added: ")
                                                      : QStringLiteral("Sent to be replaced: ");
            report(key,
                QString(change.name).remove(QStringLiteral(" (subcode)")) + QStringLiteral(" (LocURI=")
                    + change.localId + u')');
        }
    }
    return false;
}

void SyncEngine::HandleServerCommand(const QDomElement &command)
{
    const QString name = command.tagName();
    if (name == u"Final")
        return;
    if (name == u"Status") {
        const QString cmd = FindNodeText(command, { QStringLiteral("Cmd") });
        const QString code = FindNodeText(command, { QStringLiteral("Data") });
        if (cmd == u"Add" || cmd == u"Replace" || cmd == u"Delete") {
            handleItemStatus(cmd, FindNodeText(command, { QStringLiteral("SourceRef") }), code);
        } else if (cmd == u"SyncHdr" && code == u"500") {
            m_session.setError({ QStringLiteral("SyncML protocol error") });
        } else if (cmd == u"Alert" && code == u"508") {
            // The server lost track of our last session: everything goes again.
            m_slowSync = true;
        } else if (cmd == u"Alert" && !code.startsWith(u'2')) {
            m_session.setError({ QStringLiteral("The server refused the database") });
        }
        return;
    }

    QString status = QStringLiteral("200");
    if (name == u"Add" || name == u"Replace" || name == u"Delete")
        ++m_itemsReceived;
    if (name == u"Add" || name == u"Replace")
        status = ApplyServerItem(command);
    else if (name == u"Delete")
        status = ApplyServerDelete(command);
    else if (name == u"Alert" && FindNodeText(command, { QStringLiteral("Data") }) == u"201")
        m_slowSync = true;

    m_messages.AddStatusFor(command, status);
    const QString next = FindNodeText(command,
        { QStringLiteral("Item"), QStringLiteral("Meta"), QStringLiteral("Anchor"), QStringLiteral("Next") });
    if (!FindNode(command,
            { QStringLiteral("Item"), QStringLiteral("Meta"), QStringLiteral("Anchor"),
                QStringLiteral("Next") })
             .isNull())
        m_store.StoreRecord(
            ChangeStore::anchorKind, m_session.hostAddress + m_session.databaseName + receivedAnchor, next);

    if (name != u"Sync")
        return;
    const QString target = FindNodeText(command, { QStringLiteral("Target"), QStringLiteral("LocURI") });
    if (!target.isEmpty())
        m_session.databaseName = target;
    m_nothingApplied = false;
    m_contacts.beginBulk();
    for (QDomElement child = command.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (child.tagName() == u"Add" || child.tagName() == u"Delete" || child.tagName() == u"Replace")
            HandleServerCommand(child);
    }
    m_contacts.endBulk();
    // The contact tables now hold the server's items: their records go to disk with them, so a
    // program killed before the Map still knows them next time. A failure is reported at the end.
    m_store.SaveChangesSoFar();
}

QString SyncEngine::ApplyServerItem(const QDomElement &command)
{
    m_nothingApplied = false;
    const QString target = FindNodeText(
        command, { QStringLiteral("Item"), QStringLiteral("Target"), QStringLiteral("LocURI") });
    const QString data = FindNodeText(command, { QStringLiteral("Item"), QStringLiteral("Data") });
    const std::optional<ContactCard> card = data.isEmpty() ? std::nullopt : ReadContactVCard(data);
    QString localId = target;
    bool paired = false;
    // A Target we never gave, or no longer hold, is no id of ours: the item is new to us.
    bool knownId = !target.isEmpty()
        && !m_store
                .LookupRecord(
                    ChangeStore::localItemKind, ChangeStore::LocalItemKey(m_session.hostAddress, target))
                .isEmpty();
    if (!knownId) {
        const QString serverId = FindNodeText(
            command, { QStringLiteral("Item"), QStringLiteral("Source"), QStringLiteral("LocURI") });
        const QString serverKey = ChangeStore::ServerItemKey(m_session.serverSource, serverId);
        localId = m_store.LookupRecord(ChangeStore::serverItemKind, serverKey);
        if (!localId.isEmpty())
            unpair(localId);
        else if (const std::optional<qint64> contact = card ? pairWithLocal(*card) : std::nullopt) {
            localId = localIdOf(*contact);
            paired = true;
        }
        knownId = !localId.isEmpty();
        if (!knownId)
            localId = m_session.TakeLocalId();
        m_store.StoreRecord(ChangeStore::serverItemKind, serverKey, localId);
        m_session.mapEntries << std::make_pair(serverId, localId);
    }
    const QString itemKey = ChangeStore::LocalItemKey(m_session.hostAddress, localId);
    const QString uid = knownId ? m_store.LookupRecord(ChangeStore::localItemKind, itemKey) : QString();
    const bool newItem = uid.isEmpty();
    const QString status = newItem ? QStringLiteral("201") : QStringLiteral("200");
    if (!card)
        return status;
    // The server edited what we deleted in this session, and brings it back.
    if (knownId && m_sentChanges.value(localId).kind == u"Delete")
        report(QStringLiteral("Conflict, the server's version kept; this computer had deleted it: "),
            card->name + QStringLiteral(" / ") + card->mobile);

    ContactStore::ContactFields fields { card->name, card->mobile, {}, {} };
    const std::optional<qint64> contact = newItem ? std::nullopt : contactByUid(uid);
    if (contact) {
        const TmeuPhotosData existing = m_contacts.contactCache().value(*contact);
        const bool differs = existing.Name != fields.Name || existing.PhoneMobile != fields.PhoneMobile;
        const bool editedHere = m_editedHere.contains(localId);
        // Paired, a contact keeps an edit made here since the last good session: it goes to
        // the server next, and the server's card keeps only what we do not hold.
        if (editedHere && (m_slowSync || paired)) {
            rememberServerCard(itemKey, card->serverParts, *contact);
            if (!differs) {
                m_store.RemoveRecord(ChangeStore::pendingKind, itemKey);
                return status;
            }
            m_store.StoreRecord(ChangeStore::pendingKind, itemKey, QStringLiteral("Replace"));
            m_editsToResend = true;
            report(QStringLiteral("Conflict, this computer's version kept; the server had: "),
                card->name + QStringLiteral(" / ") + card->mobile);
            return status;
        }
        if (paired)
            m_store.RemoveRecord(ChangeStore::pendingKind, itemKey);
        if (editedHere && differs)
            report(QStringLiteral("Conflict, the server's version kept; this computer had: "),
                existing.Name + QStringLiteral(" / ") + existing.PhoneMobile);
        fields.countryPrefix = existing.countryPrefix;
        fields.countryName = existing.countryName;
        if (!findMembershipRow(*contact))
            m_contacts.AddMembership(*contact, m_session.databaseName);
        if (differs)
            m_contacts.ChangeContact(*contact, fields);
        rememberServerCard(itemKey, card->serverParts, *contact);
        if (!differs)
            return status;
    } else if (!newItem && m_slowSync) {
        // Deleted here: the server's card is not brought back, its Delete goes next.
        return status;
    } else if (const std::optional<qint64> added = m_contacts.AppendContact(fields, m_session.databaseName)) {
        // The contact's UID is given by its first save; the server's id now leads to it.
        const QString newUid = m_contacts.contactCache().value(*added).UID;
        m_store.StoreRecord(ChangeStore::localItemKind, itemKey, newUid);
        m_contactOfUid.insert(newUid.toLower(), *added);
        rememberServerCard(itemKey, card->serverParts, *added);
    }
    report(newItem ? QStringLiteral("Added:") : QStringLiteral("Replaced:"),
        card->name + QStringLiteral(" (LocURI=") + localId + u')');
    return status;
}

// A server card of a slow sync that we know by its id stands for its contact.
void SyncEngine::unpair(const QString &localId)
{
    const QString uid = m_store.LookupRecord(
        ChangeStore::localItemKind, ChangeStore::LocalItemKey(m_session.hostAddress, localId));
    if (const std::optional<qint64> contact = uid.isEmpty() ? std::nullopt : contactByUid(uid))
        m_unpaired.remove(*contact);
}

QString SyncEngine::ApplyServerDelete(const QDomElement &command)
{
    QString status = QStringLiteral("201");
    m_nothingApplied = false;
    const QString localId = FindNodeText(
        command, { QStringLiteral("Item"), QStringLiteral("Target"), QStringLiteral("LocURI") });
    if (localId.isEmpty())
        return status;
    const QString itemKey = ChangeStore::LocalItemKey(m_session.hostAddress, localId);
    const QString uid = m_store.LookupRecord(ChangeStore::localItemKind, itemKey);
    const std::optional<qint64> contact = uid.isEmpty() ? std::nullopt : contactByUid(uid);
    if (!contact)
        return status;
    if (!findMembershipRow(*contact)) {
        report(QStringLiteral("Failed to delete unkown LocURI: "), localId);
        return status;
    }
    status = QStringLiteral("200");
    const QString name = m_contacts.contactCache().value(*contact).Name;
    m_store.RemoveRecord(ChangeStore::localItemKind, itemKey);
    m_store.RemoveRecord(ChangeStore::serverCardKind, itemKey);
    bool deleted = m_contacts.DeleteCurrentRow();
    // Outside one group the contact goes whole, with every row it has.
    const bool wholeContact = !(m_session.groupLimited && m_session.databaseName != allGroups);
    while (deleted && wholeContact && m_contacts.FindMembership(*contact))
        deleted = m_contacts.DeleteCurrentRow();
    report(deleted ? QStringLiteral("Deleted:") : QStringLiteral("Failed to delete:"), name);
    return status;
}
