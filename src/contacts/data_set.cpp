#include "data_set.h"

#include <QDateTime>
#include <algorithm>

DataSet::DataSet(QString name, QVector<FieldDef> fields)
    : m_name(std::move(name)), m_fields(std::move(fields))
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].calculated) {
            m_hasCalculated = true;
            continue;
        }
        Q_ASSERT_X(!m_hasCalculated, "DataSet", "stored fields come before calculated ones");
        m_storedFields << i;
        if (m_fields[i].type == FieldType::AutoInc && m_keyField < 0)
            m_keyField = i;
    }
    if (m_keyField >= 0)
        setIndexFields({m_fields[m_keyField].name});
}

int DataSet::fieldIndex(const QString &fieldName) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void DataSet::open(QList<Values> storedRows, qint64 nextAutoInc)
{
    if (isActive())
        close();
    if (beforeOpen)
        beforeOpen(*this);
    m_slots.clear();
    m_freeSlots.clear();
    m_slots.reserve(storedRows.size());
    m_nextAutoInc = std::max<qint64>(1, nextAutoInc);
    const int stored = int(m_storedFields.size());
    for (Values &row : storedRows) {
        Slot slot;
        slot.values = std::move(row);
        slot.values.resize(stored);
        for (int i = 0; i < stored; ++i) {
            if (!alreadyNormal(i, slot.values[i]))
                slot.values[i] = normalised(i, slot.values[i]);
        }
        slot.live = true;
        if (m_keyField >= 0)
            m_nextAutoInc = std::max(m_nextAutoInc, slot.values[m_keyField].toLongLong() + 1);
        m_slots << std::move(slot);
    }
    storedRows.clear();
    m_state = State::Browse;
    rebuildOrder();
    rebuildVisible(-1);
    m_position = m_visible.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_visible.isEmpty();
    notifyReset();
    if (afterOpen)
        afterOpen(*this);
    if (afterScroll)
        afterScroll(*this);
}

void DataSet::close()
{
    m_state = State::Inactive;
    m_slots.clear();
    m_freeSlots.clear();
    m_order.clear();
    m_visible.clear();
    m_buffer.clear();
    m_editSlot = -1;
    m_position = -1;
    m_bof = m_eof = true;
    notifyReset();
}

int DataSet::currentSlot() const
{
    if (m_postedSlot >= 0)
        return m_postedSlot;
    return m_position >= 0 && m_position < m_visible.size() ? m_visible[m_position] : -1;
}

void DataSet::setPosition(int position)
{
    if (isEditing() && !post())
        return;
    const int old = m_position;
    m_position = m_visible.isEmpty() ? -1 : std::clamp(position, 0, int(m_visible.size()) - 1);
    if (m_position != old) {
        notify([this](DataSetObserver *o) { o->dataSetCurrentChanged(m_position); });
        if (afterScroll)
            afterScroll(*this);
    }
}

void DataSet::first()
{
    setPosition(0);
    m_bof = true;
    m_eof = m_visible.isEmpty();
}

void DataSet::last()
{
    setPosition(int(m_visible.size()) - 1);
    m_eof = true;
    m_bof = m_visible.isEmpty();
}

void DataSet::next()
{
    if (m_position + 1 >= m_visible.size()) {
        m_eof = true;
        return;
    }
    setPosition(m_position + 1);
    m_bof = false;
    m_eof = false;
}

void DataSet::prior()
{
    if (m_position <= 0) {
        m_bof = true;
        return;
    }
    setPosition(m_position - 1);
    m_bof = false;
    m_eof = false;
}

bool DataSet::moveTo(int position)
{
    if (position < 0 || position >= m_visible.size())
        return false;
    setPosition(position);
    m_bof = m_eof = false;
    return m_position == position;
}

void DataSet::fillCalculated(Values &values) const
{
    if (m_hasCalculated && onCalcFields)
        onCalcFields(*this, values);
}

QVariant DataSet::value(int field) const
{
    if (field < 0 || field >= m_fields.size())
        return {};
    if (m_fields[field].calculated)
        return record().value(field);
    if (isEditing() && m_postedSlot < 0)
        return m_buffer[field];
    const int slot = currentSlot();
    return slot < 0 ? QVariant() : m_slots[slot].values[field];
}

QVariant DataSet::value(const QString &fieldName) const
{
    return value(fieldIndex(fieldName));
}

DataSet::Values DataSet::record() const
{
    Values values;
    if (isEditing()) {
        values = m_buffer;
    } else {
        const int slot = currentSlot();
        if (slot < 0)
            return Values(m_fields.size());
        values = m_slots[slot].values;
        values.resize(m_fields.size());
    }
    fillCalculated(values);
    return values;
}

QVariant DataSet::valueAt(int position, int field) const
{
    if (position < 0 || position >= m_visible.size() || field < 0 || field >= m_fields.size())
        return {};
    const Values &stored = m_slots[m_visible[position]].values;
    if (!m_fields[field].calculated)
        return stored[field];
    Values values = stored;
    values.resize(m_fields.size());
    fillCalculated(values);
    return values[field];
}

// True when the value already has the form normalised() would give it (rows read from a table
// file mostly do), so opening a large table copies nothing.
bool DataSet::alreadyNormal(int field, const QVariant &value) const
{
    const FieldDef &def = m_fields[field];
    switch (def.type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        return value.typeId() == QMetaType::LongLong;
    case FieldType::DateTime:
        return value.typeId() == QMetaType::QString;
    case FieldType::Text:
        return value.typeId() == QMetaType::QString &&
               (def.size <= 0 || static_cast<const QString *>(value.constData())->size() <= def.size);
    }
    return false;
}

QVariant DataSet::normalised(int field, const QVariant &value) const
{
    if (value.isNull() || !value.isValid())
        return {};
    const FieldDef &def = m_fields[field];
    switch (def.type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        return value.toLongLong();
    case FieldType::DateTime:
        // Kept as ISO text: building local date-times costs too much on large tables.
        return value.typeId() == QMetaType::QDateTime ? QVariant(value.toDateTime().toString(Qt::ISODateWithMs))
                                                      : QVariant(value.toString());
    case FieldType::Text: {
        const QString text = value.toString();
        return def.size > 0 && text.size() > def.size ? text.left(def.size) : text;
    }
    }
    return value;
}

void DataSet::setValue(int field, const QVariant &value)
{
    if (field < 0 || field >= m_fields.size())
        return;
    if (m_state == State::Browse)
        edit();
    if (!isEditing())
        return;
    m_buffer[field] = normalised(field, value);
    if (m_position >= 0)
        notify([this](DataSetObserver *o) { o->dataSetRowChanged(m_position); });
}

void DataSet::setValue(const QString &fieldName, const QVariant &value)
{
    setValue(fieldIndex(fieldName), value);
}

void DataSet::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    notify([](DataSetObserver *o) { o->dataSetStateChanged(); });
}

void DataSet::append()
{
    if (!isActive())
        return;
    if (isEditing() && !post())
        return;
    m_buffer = Values(m_fields.size());
    m_editSlot = -1;
    setState(State::Insert);
    if (afterInsert)
        afterInsert(*this);
}

void DataSet::edit()
{
    if (m_state != State::Browse)
        return;
    const int slot = currentSlot();
    if (slot < 0)
        return;
    m_buffer = m_slots[slot].values;
    m_buffer.resize(m_fields.size());
    m_editSlot = slot;
    setState(State::Edit);
    if (afterEdit)
        afterEdit(*this);
}

DataSet::Values DataSet::storedOf(const Values &values) const
{
    return values.mid(0, m_storedFields.size());
}

bool DataSet::post()
{
    if (!isEditing())
        return m_state == State::Browse;
    QString failure;
    try {
        if (beforePost)
            beforePost(*this);
    } catch (const DataSetError &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure.isEmpty() && !isEditing())
        return true; // the hook settled the row itself
    const bool inserting = m_state == State::Insert;
    qint64 assignedKey = 0;
    if (failure.isEmpty() && inserting && m_keyField >= 0 && m_buffer[m_keyField].isNull()) {
        assignedKey = m_nextAutoInc;
        m_buffer[m_keyField] = assignedKey;
    }
    if (failure.isEmpty() && m_storage) {
        const Values stored = storedOf(m_buffer);
        const qint64 next = std::max(m_nextAutoInc, assignedKey + 1);
        const bool unchanged = !inserting && stored == storedOf(m_slots[m_editSlot].values);
        const bool written = unchanged || (inserting ? m_storage->insertRow(stored, next) : m_storage->updateRow(stored));
        if (!written)
            failure = QStringLiteral("the table file could not be written");
    }
    if (!failure.isEmpty()) {
        if (assignedKey)
            m_buffer[m_keyField] = QVariant();
        if (onPostError)
            onPostError(*this, failure);
        return false;
    }
    if (m_keyField >= 0)
        m_nextAutoInc = std::max(m_nextAutoInc, m_buffer[m_keyField].toLongLong() + 1);

    int slot = m_editSlot;
    if (inserting) {
        if (!m_freeSlots.isEmpty()) {
            slot = m_freeSlots.takeLast();
        } else {
            slot = int(m_slots.size());
            m_slots.append(Slot());
        }
    } else {
        const int orderPos = int(std::find(m_order.begin(), m_order.end(), slot) - m_order.begin());
        m_order.remove(orderPos);
        const int visiblePos = int(m_visible.indexOf(slot));
        if (visiblePos >= 0) {
            m_visible.remove(visiblePos);
            notify([visiblePos](DataSetObserver *o) { o->dataSetRowRemoved(visiblePos); });
        }
    }
    m_slots[slot].values = storedOf(m_buffer);
    m_slots[slot].live = true;
    m_buffer.clear();
    m_editSlot = -1;
    m_order.insert(lowerBound(m_order, m_slots[slot].values, slot), slot);
    m_state = State::Browse;
    if (passes(slot)) {
        const int at = lowerBound(m_visible, m_slots[slot].values, slot);
        m_visible.insert(at, slot);
        notify([at](DataSetObserver *o) { o->dataSetRowInserted(at); });
        m_position = at;
    } else {
        m_position = std::min<int>(std::max(m_position, 0), int(m_visible.size()) - 1);
    }
    m_bof = m_eof = false;
    notify([this](DataSetObserver *o) {
        o->dataSetStateChanged();
        o->dataSetCurrentChanged(m_position);
    });
    if (afterPost) {
        // The hook sees the row it saved, even when the filter hides it.
        m_postedSlot = slot;
        afterPost(*this);
        m_postedSlot = -1;
    }
    if (afterScroll)
        afterScroll(*this);
    return true;
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    m_buffer.clear();
    m_editSlot = -1;
    setState(State::Browse);
    if (m_position >= 0)
        notify([this](DataSetObserver *o) { o->dataSetRowChanged(m_position); });
    if (afterCancel)
        afterCancel(*this);
}

bool DataSet::deleteCurrent()
{
    if (m_state == State::Insert) {
        cancel();
        return true;
    }
    if (m_state == State::Edit)
        cancel();
    const int slot = currentSlot();
    if (slot < 0)
        return false;
    if (beforeDelete)
        beforeDelete(*this);
    if (m_storage && m_keyField >= 0 && !m_storage->deleteRow(m_slots[slot].values[m_keyField].toLongLong()))
        return false;
    const int position = m_position;
    m_visible.remove(position);
    m_order.remove(int(std::find(m_order.begin(), m_order.end(), slot) - m_order.begin()));
    m_slots[slot].live = false;
    m_slots[slot].values.clear();
    m_freeSlots << slot;
    notify([position](DataSetObserver *o) { o->dataSetRowRemoved(position); });
    m_position = m_visible.isEmpty() ? -1 : std::min(position, int(m_visible.size()) - 1);
    m_bof = m_position <= 0;
    m_eof = m_visible.isEmpty();
    notify([this](DataSetObserver *o) { o->dataSetCurrentChanged(m_position); });
    if (afterDelete)
        afterDelete(*this);
    if (afterScroll)
        afterScroll(*this);
    return true;
}

int DataSet::compareValues(const Values &a, const Values &b) const
{
    for (int field : m_index) {
        const QVariant &x = a[field];
        const QVariant &y = b[field];
        int c = 0;
        switch (m_fields[field].type) {
        case FieldType::AutoInc:
        case FieldType::Integer: {
            const qlonglong p = x.toLongLong();
            const qlonglong q = y.toLongLong();
            c = p < q ? -1 : (p > q ? 1 : 0);
            break;
        }
        case FieldType::DateTime:
        case FieldType::Text:
            c = x.toString().compare(y.toString());
            break;
        }
        if (c != 0)
            return c;
    }
    return 0;
}

bool DataSet::lessThan(int slotA, int slotB) const
{
    const int c = compareValues(m_slots[slotA].values, m_slots[slotB].values);
    return c != 0 ? c < 0 : slotA < slotB;
}

// First place in slots whose row does not sort before (probe, probeSlot); probeSlot -1 finds
// the first row with equal index values.
int DataSet::lowerBound(const QVector<int> &slots, const Values &probe, int probeSlot) const
{
    auto it = std::lower_bound(slots.begin(), slots.end(), 0, [&](int slot, int) {
        const int c = compareValues(m_slots[slot].values, probe);
        if (c != 0)
            return c < 0;
        return probeSlot >= 0 && slot < probeSlot;
    });
    return int(it - slots.begin());
}

bool DataSet::passes(int slot) const
{
    return !m_filtered || !m_filter || m_filter(*this, m_slots[slot].values);
}

void DataSet::rebuildOrder()
{
    m_order.clear();
    m_order.reserve(m_slots.size());
    for (int i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].live)
            m_order << i;
    }
    if (m_index.size() == 1 && m_fields[m_index[0]].type != FieldType::Text &&
        m_fields[m_index[0]].type != FieldType::DateTime) {
        const int field = m_index[0];
        std::vector<std::pair<qint64, int>> keys;
        keys.reserve(size_t(m_order.size()));
        for (int slot : std::as_const(m_order))
            keys.emplace_back(m_slots[slot].values[field].toLongLong(), slot);
        std::sort(keys.begin(), keys.end());
        for (size_t i = 0; i < keys.size(); ++i)
            m_order[int(i)] = keys[i].second;
        return;
    }
    std::sort(m_order.begin(), m_order.end(), [this](int a, int b) { return lessThan(a, b); });
}

void DataSet::rebuildVisible(int keepSlot)
{
    if (!m_filtered || !m_filter) {
        m_visible = m_order;
    } else {
        m_visible.clear();
        for (int slot : m_order) {
            if (passes(slot))
                m_visible << slot;
        }
    }
    int position = keepSlot >= 0 ? int(m_visible.indexOf(keepSlot)) : -1;
    if (position < 0)
        position = m_visible.isEmpty() ? -1 : std::clamp(m_position, 0, int(m_visible.size()) - 1);
    m_position = position;
    m_bof = m_position <= 0;
    m_eof = m_visible.isEmpty();
}

void DataSet::setIndexFields(const QStringList &fieldNames)
{
    QVector<int> index;
    for (const QString &fieldName : fieldNames) {
        const int field = fieldIndex(fieldName);
        if (field >= 0)
            index << field;
    }
    if (index == m_index)
        return;
    const int keep = currentSlot();
    m_index = index;
    m_indexNames = fieldNames;
    if (!isActive())
        return;
    rebuildOrder();
    rebuildVisible(keep);
    notifyReset();
}

bool DataSet::findKey(const QVariantList &values)
{
    Values probe(m_fields.size());
    for (int i = 0; i < m_index.size() && i < values.size(); ++i)
        probe[m_index[i]] = normalised(m_index[i], values[i]);
    const QVector<int> saved = m_index;
    m_index.resize(std::min<int>(int(saved.size()), int(values.size())));
    const int at = lowerBound(m_visible, probe, -1);
    const bool found = at < m_visible.size() && compareValues(m_slots[m_visible[at]].values, probe) == 0;
    m_index = saved;
    if (found)
        moveTo(at);
    return found;
}

DataSet::Bookmark DataSet::bookmark() const
{
    const int slot = currentSlot();
    return slot < 0 ? noBookmark : Bookmark(slot);
}

bool DataSet::bookmarkValid(Bookmark bookmark) const
{
    return bookmark >= 0 && bookmark < m_slots.size() && m_slots[int(bookmark)].live;
}

bool DataSet::gotoBookmark(Bookmark bookmark)
{
    if (!bookmarkValid(bookmark))
        return false;
    const int slot = int(bookmark);
    const int at = lowerBound(m_visible, m_slots[slot].values, slot);
    if (at >= m_visible.size() || m_visible[at] != slot)
        return false;
    return moveTo(at);
}

void DataSet::setFilter(FilterHook filter)
{
    m_filter = std::move(filter);
}

void DataSet::setFiltered(bool filtered)
{
    if (m_filtered == filtered)
        return;
    m_filtered = filtered;
    refilter();
}

void DataSet::refilter()
{
    if (!isActive())
        return;
    rebuildVisible(currentSlot());
    notifyReset();
}

void DataSet::refresh()
{
    if (!isActive())
        return;
    if (beforeOpen)
        beforeOpen(*this);
    refilter();
    if (afterOpen)
        afterOpen(*this);
}

void DataSet::disableControls()
{
    ++m_disabled;
}

void DataSet::enableControls()
{
    if (m_disabled > 0 && --m_disabled == 0)
        notifyReset();
}

void DataSet::addObserver(DataSetObserver *observer)
{
    m_observers << observer;
}

void DataSet::removeObserver(DataSetObserver *observer)
{
    m_observers.removeAll(observer);
}

void DataSet::forEachRecord(const std::function<void(const Values &)> &visit) const
{
    if (!m_hasCalculated) {
        // Nothing to fill: the stored rows are visited as they are, without a copy.
        for (int slot : m_order)
            visit(m_slots[slot].values);
        return;
    }
    Values values;
    for (int slot : m_order) {
        values = m_slots[slot].values;
        values.resize(m_fields.size());
        fillCalculated(values);
        visit(values);
    }
}

QList<DataSet::Values> DataSet::storedRows() const
{
    QList<Values> rows;
    rows.reserve(m_order.size());
    QVector<int> byKey = m_order;
    if (m_keyField >= 0) {
        std::sort(byKey.begin(), byKey.end(), [this](int a, int b) {
            return m_slots[a].values[m_keyField].toLongLong() < m_slots[b].values[m_keyField].toLongLong();
        });
    }
    for (int slot : byKey)
        rows << storedOf(m_slots[slot].values);
    return rows;
}

template <typename F> void DataSet::notify(F &&f)
{
    if (m_disabled > 0)
        return;
    for (DataSetObserver *observer : std::as_const(m_observers))
        f(observer);
}

void DataSet::notifyReset()
{
    notify([this](DataSetObserver *o) {
        o->dataSetReset();
        o->dataSetCurrentChanged(m_position);
    });
}
