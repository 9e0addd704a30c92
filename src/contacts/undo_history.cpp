#include "undo_history.h"

#include "contact_store.h"
#include "language_state.h"
#include "translator.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>

namespace {
bool sameContact(const TmeuPhotosData &a, const TmeuPhotosData &b)
{
    return a.Name == b.Name && a.PhoneMobile == b.PhoneMobile && a.countryPrefix == b.countryPrefix &&
           a.countryName == b.countryName && a.UID == b.UID && a.ModificationTime == b.ModificationTime;
}

// The membership rows the store holds now, by Order.
QHash<qint64, const valoresDeTabelas *> membershipsByOrder(const ContactStore &store)
{
    QHash<qint64, const valoresDeTabelas *> rows;
    rows.reserve(qsizetype(store.membershipCache().size()));
    for (const valoresDeTabelas &entry : store.membershipCache()) {
        if (!entry.deleted)
            rows.insert(entry.Order, &entry);
    }
    return rows;
}

// Which stored fields of each row hold no value, by the row's key.
NumberMap<quint8> nullFields(const DataSet &table, qint64 fromKey = 0)
{
    NumberMap<quint8> nulls;
    const int key = table.keyField();
    const int fields = std::min(int(table.storedFields().size()), 8);
    table.forEachStoredRow([&](StoredRow row) {
        if (row.integer(key) < fromKey)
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
    if (nulls & (1 << index))
        row[index] = QVariant();
    else
        row[index] = text.isNull() ? QString(QLatin1String("")) : text;
}

DataSet::Values contactRow(const DataSet &table, qint64 number, const TmeuPhotosData &contact, quint8 nulls)
{
    DataSet::Values row(table.storedFields().size());
    row[table.fieldIndex(QStringLiteral("Ordem"))] = number;
    setText(row, table, "Name", contact.Name, nulls);
    setText(row, table, "PhoneMobile", contact.PhoneMobile, nulls);
    setText(row, table, "countryPrefix", contact.countryPrefix, nulls);
    setText(row, table, "countryName", contact.countryName, nulls);
    setText(row, table, "UID", contact.UID, nulls);
    setText(row, table, "ModificationTime", contact.ModificationTime, nulls);
    return row;
}

DataSet::Values membershipRow(const DataSet &table, const valoresDeTabelas &membership, quint8 nulls)
{
    DataSet::Values row(table.storedFields().size());
    row[table.fieldIndex(QStringLiteral("Order"))] = membership.Order;
    setText(row, table, "Group", membership.Group, nulls);
    row[table.fieldIndex(QStringLiteral("OrderPhotos"))] = membership.OrderPhotos;
    return row;
}
} // namespace

UndoHistory::UndoHistory(ContactStore &store) : QObject(&store), m_store(store)
{
}

UndoHistory *UndoHistory::of(ContactStore &store)
{
    return store.findChild<UndoHistory *>(QString(), Qt::FindDirectChildrenOnly);
}

UndoHistory::Removal::Removal(UndoHistory *history) : m_history(history)
{
    if (!m_history)
        return;
    ++m_history->m_recording;
    // The caches are copied, not the tables: their texts are shared, so this costs little.
    m_history->m_store.BuildContactCache();
    m_memberships = m_history->m_store.membershipCache();
    m_contacts = m_history->m_store.contactCache();
    m_contactNulls = nullFields(m_history->m_store.ClientDataSetPhotos());
    m_membershipNulls = nullFields(m_history->m_store.ClientDataSetNamesGroups());
}

UndoHistory::Removal::~Removal()
{
    if (!m_history)
        return;
    --m_history->m_recording;
    ContactStore &store = m_history->m_store;
    store.BuildContactCache();
    Step step;
    QSet<qint64> contactsSeen;
    for (const valoresDeTabelas &entry : m_memberships) {
        if (entry.deleted)
            continue;
        const auto *orders = store.contactMembershipIndex().find(entry.OrderPhotos);
        if (orders && orders->contains(entry.Order))
            continue;
        step.memberships.push_back({entry, m_membershipNulls.value(entry.Order)});
        if (contactsSeen.contains(entry.OrderPhotos) || store.contactCache().contains(entry.OrderPhotos))
            continue;
        contactsSeen.insert(entry.OrderPhotos);
        if (const TmeuPhotosData *contact = m_contacts.find(entry.OrderPhotos))
            step.contacts.push_back({entry.OrderPhotos, *contact, m_contactNulls.value(entry.OrderPhotos)});
    }
    m_history->record(std::move(step));
}

UndoHistory::Addition::Addition(UndoHistory *history) : m_history(history)
{
    if (!m_history)
        return;
    ++m_history->m_recording;
    m_firstContact = m_history->m_store.ClientDataSetPhotos().nextAutoInc();
    m_firstMembership = m_history->m_store.ClientDataSetNamesGroups().nextAutoInc();
}

UndoHistory::Addition::~Addition()
{
    if (!m_history)
        return;
    --m_history->m_recording;
    ContactStore &store = m_history->m_store;
    store.BuildContactCache();
    Step step;
    step.removal = false;
    const NumberMap<quint8> contactNulls = nullFields(store.ClientDataSetPhotos(), m_firstContact);
    const NumberMap<quint8> membershipNulls = nullFields(store.ClientDataSetNamesGroups(), m_firstMembership);
    for (const valoresDeTabelas &entry : store.membershipCache()) {
        if (entry.deleted || entry.Order < m_firstMembership)
            continue;
        step.memberships.push_back({entry, membershipNulls.value(entry.Order)});
        if (entry.OrderPhotos < m_firstContact)
            continue;
        if (const TmeuPhotosData *contact = store.contactCache().find(entry.OrderPhotos))
            step.contacts.push_back({entry.OrderPhotos, *contact, contactNulls.value(entry.OrderPhotos)});
    }
    m_history->record(std::move(step));
}

void UndoHistory::record(Step step)
{
    if (step.memberships.empty() && step.contacts.empty()) {
        Q_EMIT changed(); // what can be undone shows again
        return;
    }
    m_done.push_back(std::move(step));
    m_undone.clear();
    Q_EMIT changed();
}

QString UndoHistory::describe(const Step &step)
{
    const bool byContact = !step.contacts.empty();
    const qsizetype count = byContact ? qsizetype(step.contacts.size()) : qsizetype(step.memberships.size());
    const char *text = nullptr;
    if (!step.removal)
        text = count == 1 ? "contact imported" : "contacts imported";
    else if (byContact)
        text = count == 1 ? "contact removed" : "contacts removed";
    else
        text = count == 1 ? "row removed from its group" : "rows removed from their groups";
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
    if (from.empty() || m_recording > 0)
        return false;
    const Step &step = from.back();
    // Undoing a removal and redoing an addition put rows back; the other two take them away.
    const bool ok = step.removal == undoing ? putBack(step) : takeAway(step);
    if (!ok) {
        clear();
        return false;
    }
    to.push_back(std::move(from.back()));
    from.pop_back();
    Q_EMIT changed();
    return true;
}

void UndoHistory::clear()
{
    if (m_done.empty() && m_undone.empty())
        return;
    m_done.clear();
    m_undone.clear();
    Q_EMIT changed();
}

bool UndoHistory::putBack(const Step &step)
{
    if (m_store.isEditing())
        m_store.SaveEditing();
    m_store.BuildContactCache();
    const auto present = membershipsByOrder(m_store);
    QSet<qint64> returning;
    for (const Contact &contact : step.contacts) {
        if (m_store.contactCache().contains(contact.number))
            return false;
        returning.insert(contact.number);
    }
    for (const Membership &membership : step.memberships) {
        const valoresDeTabelas &entry = membership.row;
        if (present.contains(entry.Order) ||
            (!returning.contains(entry.OrderPhotos) && !m_store.contactCache().contains(entry.OrderPhotos)))
            return false;
    }
    DataSet &contacts = m_store.ClientDataSetPhotos();
    DataSet &memberships = m_store.ClientDataSetNamesGroups();
    std::vector<DataSet::Values> contactRows;
    contactRows.reserve(step.contacts.size());
    for (const Contact &contact : step.contacts)
        contactRows.push_back(contactRow(contacts, contact.number, contact.fields, contact.nulls));
    std::vector<DataSet::Values> membershipRows;
    membershipRows.reserve(step.memberships.size());
    for (const Membership &membership : step.memberships)
        membershipRows.push_back(membershipRow(memberships, membership.row, membership.nulls));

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
    const auto present = membershipsByOrder(m_store);
    QSet<qint64> leaving;
    for (const Membership &membership : step.memberships) {
        const valoresDeTabelas &entry = membership.row;
        const valoresDeTabelas *now = present.value(entry.Order);
        if (!now || now->Group != entry.Group || now->OrderPhotos != entry.OrderPhotos)
            return false;
        leaving.insert(entry.Order);
    }
    for (const Contact &contact : step.contacts) {
        const TmeuPhotosData *now = m_store.contactCache().find(contact.number);
        if (!now || !sameContact(*now, contact.fields))
            return false;
        // A row joined to the contact since would take the contact with it.
        if (const auto *orders = m_store.contactMembershipIndex().find(contact.number)) {
            for (qint64 order : *orders) {
                if (!leaving.contains(order))
                    return false;
            }
        }
    }
    DataSet &memberships = m_store.ClientDataSetNamesGroups();
    const bool filtered = memberships.filtered();
    const QStringList index = memberships.indexFields();
    m_store.beginBulk();
    memberships.disableControls();
    memberships.setFiltered(false);
    memberships.setIndexFields({QStringLiteral("Order")});
    bool removed = true;
    for (const Membership &membership : step.memberships) {
        // The store's own delete rule goes with each row: a contact leaves with its last row.
        removed = memberships.findKey({membership.row.Order}) && m_store.DeleteCurrentRow() && removed;
    }
    memberships.setIndexFields(index);
    memberships.setFiltered(filtered);
    memberships.enableControls();
    m_store.endBulk();
    m_store.RefreshContactStore();
    return removed;
}
