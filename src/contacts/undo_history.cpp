/*
 * Keeps an undo and redo history of contact imports and removals over the store's contact and
 * membership tables. Removal and Addition are scopes around an action: each raises m_recording
 * when made, and when destroyed turns what changed into a Step and records it. undo() and redo()
 * move the last step between m_done and m_undone, putting rows back or taking them away. A failed
 * replay clears the whole history. So does a save or delete outside recording and replay that
 * touches a step's rows. An import whose rows are in the tables keeps only its number ranges;
 * other steps keep copied rows with their null fields.
 */
#include "undo_history.h"

#include "contact_store.h"
#include "language_state.h"
#include "translator.h"

#include <QLocale>
#include <QSet>
#include <algorithm>
#include <limits>

namespace {
// All six fields must match, so takeAway() refuses a contact edited since the step was made.
bool sameContact(const TmeuPhotosData &a, const TmeuPhotosData &b)
{
    return a.Name == b.Name && a.PhoneMobile == b.PhoneMobile && a.countryPrefix == b.countryPrefix &&
           a.countryName == b.countryName && a.UID == b.UID && a.ModificationTime == b.ModificationTime;
}

// Which stored fields of each row hold no value, by the row's key (of the keys in [from, end)).
NumberMap<quint8> nullFields(const DataSet &table, qint64 from = 0,
                             qint64 end = std::numeric_limits<qint64>::max())
{
    // Bit n of a row's mask is set when stored field n is null. Only the first 8 fields fit a
    // quint8, and rows with no null field are left out. For example, fields 1 and 3 null give mask
    // 0b1010, that is 10.
    NumberMap<quint8> nulls;
    const int key = table.keyField();
    const int fields = std::min(int(table.storedFields().size()), 8);
    table.forEachStoredRow([&](StoredRow row) {
        if (row.integer(key) < from || row.integer(key) >= end)
            return;
        quint8 mask = 0;
        for (int field = 0; field < fields; ++field)
            mask |= row.isNull(field) ? quint8(1 << field) : quint8(0);
        if (mask != 0)
            nulls.insert(row.integer(key), mask);
    });
    return nulls;
}

// Sets a text field as it was stored: no value, or a text (empty or not).
void setText(DataSet::Values &row, const DataSet &table, const char *field, const QString &text, quint8 nulls)
{
    const int index = table.fieldIndex(QString::fromLatin1(field));
    // The field's place among the stored fields picks its bit: with nulls 10, the field at index 1
    // gets no value. A null QString whose bit is clear becomes an empty text, so the row holds a
    // text as it was stored.
    if (nulls & (1 << index))
        row[index] = QVariant();
    else
        row[index] = text.isNull() ? QString(QLatin1String("")) : text;
}

DataSet::Values contactRow(const DataSet &table, qint64 number, const TmeuPhotosData &contact, quint8 nulls)
{
    DataSet::Values row(table.storedFields().size());
    // The key gets the step's number, so the contact returns under its old number and memberships
    // pointing to it match again.
    row[table.fieldIndex(QStringLiteral("Ordem"))] = number;
    setText(row, table, "Name", contact.Name, nulls);
    setText(row, table, "PhoneMobile", contact.PhoneMobile, nulls);
    setText(row, table, "countryPrefix", contact.countryPrefix, nulls);
    setText(row, table, "countryName", contact.countryName, nulls);
    setText(row, table, "UID", contact.UID, nulls);
    setText(row, table, "ModificationTime", contact.ModificationTime, nulls);
    return row;
}

DataSet::Values membershipRow(const DataSet &table, qint64 order, const QString &group, qint64 contact, quint8 nulls)
{
    DataSet::Values row(table.storedFields().size());
    // Order and OrderPhotos are written back as they were, keeping the membership's link to its
    // contact.
    row[table.fieldIndex(QStringLiteral("Order"))] = order;
    setText(row, table, "Group", group, nulls);
    row[table.fieldIndex(QStringLiteral("OrderPhotos"))] = contact;
    return row;
}
} // namespace

UndoHistory::UndoHistory(ContactStore &store) : QObject(&store), m_store(store)
{
    // These slots let saves and deletes made outside a recorded action clear the history; a saved
    // contact passes -1 for the membership.
    connect(&store, &ContactStore::contactSaved, this, [this](qint64 contact) { rowWritten(contact, -1); });
    connect(&store, &ContactStore::membershipSaved, this,
            [this](qint64 order, qint64 contact) { rowWritten(contact, order); });
    connect(&store, &ContactStore::membershipDeleted, this, &UndoHistory::membershipDeleted);
}

bool UndoHistory::Numbers::contains(qint64 number) const
{
    // An empty list means the step holds a range of numbers handed out, as an import does;
    // otherwise the sorted list is searched.
    if (listed.empty())
        return number >= first && number < end;
    return std::binary_search(listed.begin(), listed.end(), number);
}

UndoHistory *UndoHistory::of(ContactStore &store)
{
    // The constructor makes the history a direct child of the store, so this finds it; null when
    // none was made.
    return store.findChild<UndoHistory *>(QString(), Qt::FindDirectChildrenOnly);
}

UndoHistory::Removal::Removal(UndoHistory *history) : m_history(history)
{
    if (!m_history)
        return;
    // While m_recording is above zero, saves and deletes leave the history alone and replay
    // refuses.
    ++m_history->m_recording;
    // The caches are copied, not the tables: their texts are shared, so this costs little. The
    // contacts are copied out of the table, whose rows the action is about to clear.
    m_history->m_store.BuildContactCache();
    m_memberships = m_history->m_store.membershipCache();
    const ContactCache &contacts = m_history->m_store.contactCache();
    m_contacts.reserve(m_history->m_store.ClientDataSetPhotos().nextAutoInc(), contacts.size());
    contacts.forEach([this](qint64 number, const ContactRef &contact) { m_contacts.insert(number, contact); });
    // Null masks are taken now, while the rows the action will clear still exist.
    m_contactNulls = nullFields(m_history->m_store.ClientDataSetPhotos());
    m_membershipNulls = nullFields(m_history->m_store.ClientDataSetNamesGroups());
}

UndoHistory::Removal::~Removal()
{
    if (!m_history)
        return;
    --m_history->m_recording;
    ContactStore &store = m_history->m_store;
    // Rebuilt so the checks below see the tables as the action left them.
    store.BuildContactCache();
    Step step;
    // A membership counts as removed when its Order is no longer cached or now points to another
    // contact.
    const auto gone = [&store](const valoresDeTabelas &entry) {
        const valoresDeTabelas *now = store.membershipCache().find(entry.Order);
        return !now || now->OrderPhotos != entry.OrderPhotos;
    };
    const auto contactGone = [&store](qint64 contact) { return !store.contactCache().contains(contact); };
    collect(step, m_memberships, m_contacts, m_contactNulls, m_membershipNulls, gone, contactGone);
    // A removal lists its numbers, so holds() and needs() search them rather than a range.
    listNumbers(step);
    m_history->record(std::move(step));
}

UndoHistory::Addition::Addition(UndoHistory *history) : m_history(history)
{
    if (!m_history)
        return;
    ++m_history->m_recording;
    // nextAutoInc before and after the import bounds the numbers it handed out.
    m_firstContact = m_history->m_store.ClientDataSetPhotos().nextAutoInc();
    m_firstMembership = m_history->m_store.ClientDataSetNamesGroups().nextAutoInc();
    m_groupNames = m_history->m_store.groupNameList();
}

// The import's rows stay where they are: the step keeps the numbers handed out, and copies the
// rows only when it is undone.
UndoHistory::Addition::~Addition()
{
    if (!m_history)
        return;
    --m_history->m_recording;
    ContactStore &store = m_history->m_store;
    store.BuildContactCache();
    Step step;
    step.removal = false;
    // The lists stay empty, so contains() uses the range [first, end).
    step.contactNumbers = {m_firstContact, store.ClientDataSetPhotos().nextAutoInc(), {}};
    step.membershipNumbers = {m_firstMembership, store.ClientDataSetNamesGroups().nextAutoInc(), {}};
    const MembershipCache &memberships = store.membershipCache();
    // The cache is searched by Order, so entries from m_firstMembership on are the import's, and
    // those marked deleted are not counted. For example, first 100 and entries 100, 101, 102 and
    // 103 with 102 deleted give 3.
    const auto added = std::lower_bound(memberships.begin(), memberships.end(), m_firstMembership,
                                        [](const valoresDeTabelas &e, qint64 o) { return e.Order < o; });
    step.membershipCount = std::count_if(added, memberships.end(), [](const auto &e) { return !e.deleted; });
    // Contacts in the range that are no longer cached are not counted.
    for (qint64 contact = step.contactNumbers.first; contact < step.contactNumbers.end; ++contact)
        step.contactCount += store.contactCache().contains(contact) ? 1 : 0;
    // Names that exist now but did not before; they go to forgetUnusedGroupNames when the import
    // is undone.
    for (const QString &name : store.groupNameList()) {
        if (!m_groupNames.contains(name))
            step.newGroupNames << name;
    }
    m_history->record(std::move(step));
}

template <typename Contacts, typename TakeRow, typename TakeContact>
void UndoHistory::collect(Step &step, const MembershipCache &memberships, const Contacts &contacts, const NumberMap<quint8> &contactNulls,
                          const NumberMap<quint8> &membershipNulls, TakeRow take, TakeContact takeContact)
{
    // Contacts enter the step only through a taken membership, once each even when several
    // memberships point to one, and only when contacts still has it.
    QSet<qint64> contactsSeen;
    for (const valoresDeTabelas &entry : memberships) {
        if (entry.deleted || !take(entry))
            continue;
        step.memberships.push_back(
            {entry.Order, memberships.groupOf(entry), entry.OrderPhotos, membershipNulls.value(entry.Order)});
        if (contactsSeen.contains(entry.OrderPhotos) || !takeContact(entry.OrderPhotos))
            continue;
        contactsSeen.insert(entry.OrderPhotos);
        if (const auto contact = contacts.find(entry.OrderPhotos))
            step.contacts.push_back({entry.OrderPhotos, TmeuPhotosData(*contact), contactNulls.value(entry.OrderPhotos)});
    }
    // The counts follow what was copied, replacing any set earlier for an import.
    step.contactCount = qsizetype(step.contacts.size());
    step.membershipCount = qsizetype(step.memberships.size());
}

// The numbers of the step's copied rows, and the contacts its rows point to beside its own.
void UndoHistory::listNumbers(Step &step)
{
    // The sorted contact numbers let the search below tell copied contacts apart. Contacts pointed
    // to but left in the tables go to contactsNeeded, sorted and unique for needs().
    std::vector<qint64> &contacts = step.contactNumbers.listed;
    for (const Contact &contact : step.contacts)
        contacts.push_back(contact.number);
    std::sort(contacts.begin(), contacts.end());
    for (const Membership &membership : step.memberships) {
        step.membershipNumbers.listed.push_back(membership.Order);
        if (!std::binary_search(contacts.begin(), contacts.end(), membership.OrderPhotos))
            step.contactsNeeded.push_back(membership.OrderPhotos);
    }
    std::sort(step.membershipNumbers.listed.begin(), step.membershipNumbers.listed.end());
    std::sort(step.contactsNeeded.begin(), step.contactsNeeded.end());
    step.contactsNeeded.erase(std::unique(step.contactsNeeded.begin(), step.contactsNeeded.end()),
                              step.contactsNeeded.end());
}

// An import's rows as the tables hold them now, before it is undone.
void UndoHistory::copyAddedRows(Step &step) const
{
    // Null masks are read only over the import's number ranges.
    m_store.BuildContactCache();
    const Numbers &contacts = step.contactNumbers;
    const Numbers &memberships = step.membershipNumbers;
    collect(step, m_store.membershipCache(), m_store.contactCache(),
            nullFields(m_store.ClientDataSetPhotos(), contacts.first, contacts.end),
            nullFields(m_store.ClientDataSetNamesGroups(), memberships.first, memberships.end),
            [&memberships](const valoresDeTabelas &entry) { return memberships.contains(entry.Order); },
            [&contacts](qint64 contact) { return contacts.contains(contact); });
}

void UndoHistory::record(Step step)
{
    // An action that changed no row leaves no step and keeps the redo list.
    if (step.membershipCount == 0 && step.contactCount == 0) {
        Q_EMIT changed(); // what can be undone shows again
        return;
    }
    m_done.push_back(std::move(step));
    // A new step drops every redo.
    m_undone.clear();
    Q_EMIT changed();
}

QString UndoHistory::describe(const Step &step)
{
    // Counted by contacts when any were taken, else by memberships. For example, a removal of 3
    // memberships and no contact reads "3 rows removed from their groups" in English.
    const bool byContact = step.contactCount > 0;
    const qsizetype count = byContact ? step.contactCount : step.membershipCount;
    const char *text = nullptr;
    if (!step.removal)
        text = count == 1 ? "contact imported" : "contacts imported";
    else if (byContact)
        text = count == 1 ? "contact removed" : "contacts removed";
    else
        text = count == 1 ? "row removed from its group" : "rows removed from their groups";
    // The locale formats only the count; the words go through Translate.
    const QLocale locale(LanguageState::instance().languageIsEnglish() ? QLocale::English : QLocale::Portuguese);
    return locale.toString(count) + QLatin1Char(' ') + Translate(QString::fromLatin1(text));
}

QString UndoHistory::undoText() const
{
    return canUndo() ? describe(m_done.back()) : QString();
}

QString UndoHistory::redoText() const
{
    return canRedo() ? describe(m_undone.back()) : QString();
}

bool UndoHistory::undo()
{
    return replay(m_done, m_undone, true);
}

bool UndoHistory::redo()
{
    return replay(m_undone, m_done, false);
}

bool UndoHistory::replay(std::vector<Step> &from, std::vector<Step> &to, bool undoing)
{
    // Refused while an action is recorded, since its step does not exist yet.
    if (from.empty() || m_recording > 0)
        return false;
    Step &step = from.back();
    const bool addition = !step.removal;
    // An import's rows are copied just before they leave, so redo can put them back.
    if (addition && undoing)
        copyAddedRows(step);
    // Undoing a removal and redoing an addition put rows back; the other two take them away.
    m_replaying = true;
    // m_replaying keeps the slots from clearing the history over the writes replay makes itself.
    const bool ok = step.removal == undoing ? putBack(step) : takeAway(step);
    m_replaying = false;
    // A failed replay may already have changed some rows, so the steps no longer match the tables
    // and all are dropped.
    if (!ok) {
        clear();
        return false;
    }
    if (addition && !undoing) {
        // Back in the tables: the numbers are enough again.
        step.memberships = {};
        step.contacts = {};
    }
    to.push_back(std::move(step));
    from.pop_back();
    Q_EMIT changed();
    return true;
}

void UndoHistory::rowWritten(qint64 contact, qint64 membership)
{
    // Saving a row that a step with rows in the tables holds invalidates that step, so the history
    // goes.
    if (m_recording == 0 && !m_replaying && holds(contact, membership))
        clear();
}

void UndoHistory::membershipDeleted(qint64 membership, qint64 contact)
{
    if (m_recording > 0 || m_replaying)
        return;
    // Also cleared when the contact left with this membership while a step whose rows are out
    // points to it; putting that step back would find the contact missing.
    if (holds(contact, membership) || (!m_store.contactCache().contains(contact) && needs(contact)))
        clear();
}

// Whether a step whose rows are in the tables (an import not undone, a removal undone) has this
// row or contact among them.
bool UndoHistory::holds(qint64 contact, qint64 membership) const
{
    const auto has = [&](const Step &step) {
        return step.contactNumbers.contains(contact) || step.membershipNumbers.contains(membership);
    };
    return std::any_of(m_done.begin(), m_done.end(), [&](const Step &s) { return !s.removal && has(s); }) ||
           std::any_of(m_undone.begin(), m_undone.end(), [&](const Step &s) { return s.removal && has(s); });
}

// Whether a step whose rows are out of the tables points to this contact from a row it puts back.
bool UndoHistory::needs(qint64 contact) const
{
    const auto has = [contact](const Step &step) {
        return std::binary_search(step.contactsNeeded.begin(), step.contactsNeeded.end(), contact);
    };
    return std::any_of(m_done.begin(), m_done.end(), [&](const Step &s) { return s.removal && has(s); }) ||
           std::any_of(m_undone.begin(), m_undone.end(), [&](const Step &s) { return !s.removal && has(s); });
}

void UndoHistory::clear()
{
    // Nothing to drop, so no changed() signal.
    if (m_done.empty() && m_undone.empty())
        return;
    m_done.clear();
    m_undone.clear();
    Q_EMIT changed();
}

bool UndoHistory::putBack(const Step &step)
{
    // The pending edit is saved first; m_replaying keeps that save from clearing the history.
    if (m_store.isEditing())
        m_store.SaveEditing();
    m_store.BuildContactCache();
    QSet<qint64> returning;
    // Everything is checked before anything is written. A number taken since the step, or a
    // membership whose contact neither returns nor exists, refuses the whole step with the tables
    // untouched.
    for (const Contact &contact : step.contacts) {
        if (m_store.contactCache().contains(contact.number))
            return false;
        returning.insert(contact.number);
    }
    for (const Membership &membership : step.memberships) {
        if (m_store.membershipCache().find(membership.Order) ||
            (!returning.contains(membership.OrderPhotos) && !m_store.contactCache().contains(membership.OrderPhotos)))
            return false;
    }
    DataSet &contacts = m_store.ClientDataSetPhotos();
    DataSet &memberships = m_store.ClientDataSetNamesGroups();
    std::vector<DataSet::Values> contactRows;
    contactRows.reserve(step.contacts.size());
    // Contacts are appended before memberships so every returning membership finds its contact;
    // when the contacts fail, the && skips the memberships.
    for (const Contact &contact : step.contacts)
        contactRows.push_back(contactRow(contacts, contact.number, contact.fields, contact.nulls));
    std::vector<DataSet::Values> membershipRows;
    membershipRows.reserve(step.memberships.size());
    for (const Membership &membership : step.memberships)
        membershipRows.push_back(
            membershipRow(memberships, membership.Order, membership.Group, membership.OrderPhotos, membership.nulls));

    m_store.beginBulkAppend();
    m_store.beginBulk();
    const bool written = contacts.appendQuietly(contactRows) && memberships.appendQuietly(membershipRows);
    m_store.endBulk();
    m_store.endBulkAppend();
    return written;
}

bool UndoHistory::takeAway(const Step &step)
{
    if (m_store.isEditing())
        m_store.CancelEditing();
    m_store.BuildContactCache();
    const MembershipCache &cache = m_store.membershipCache();
    QSet<qint64> leaving;
    for (const Membership &membership : step.memberships) {
        const valoresDeTabelas *now = cache.find(membership.Order);
        // Each membership must still exist with the same group and contact.
        if (!now || cache.groupOf(*now) != membership.Group || now->OrderPhotos != membership.OrderPhotos)
            return false;
        leaving.insert(membership.Order);
    }
    for (const Contact &contact : step.contacts) {
        const auto now = m_store.contactCache().find(contact.number);
        // The contact must still equal its copy in all six compared fields.
        if (!now || !sameContact(*now, contact.fields))
            return false;
        // A row joined to the contact since would take the contact with it.
        for (qint64 order : cache.ordersOf(contact.number)) {
            if (!leaving.contains(order))
                return false;
        }
    }
    DataSet &memberships = m_store.ClientDataSetNamesGroups();
    const bool filtered = memberships.filtered();
    const QStringList index = memberships.indexFields();
    m_store.beginBulk();
    // Filter and index are set aside so findKey() can reach every row by Order; both are restored
    // afterwards.
    memberships.disableControls();
    memberships.setFiltered(false);
    memberships.setIndexFields({QStringLiteral("Order")});
    bool removed = true;
    // removed comes last in the &&, so each row is still tried after one has failed.
    for (const Membership &membership : step.memberships) {
        // The store's own delete rule goes with each row: a contact leaves with its last row.
        removed = memberships.findKey({membership.Order}) && m_store.DeleteCurrentRow() && removed;
    }
    memberships.setIndexFields(index);
    memberships.setFiltered(filtered);
    memberships.enableControls();
    m_store.endBulk();
    // For an undone import, the group names it added are handed over; a removal step has none.
    m_store.forgetUnusedGroupNames(step.newGroupNames);
    m_store.RefreshContactStore();
    return removed;
}
