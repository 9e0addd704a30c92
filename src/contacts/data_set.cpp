/*
 * Keeps a table's rows in column storage and walks them with a cursor over a sorted, filtered list
 * of row slots. The order list holds every live slot sorted by the index fields; the visible list
 * is the part of it the filter passes, and the cursor position indexes the visible list. Changes
 * go through an edit buffer: append or edit fill it, post writes it through the optional storage
 * and places the row by the index, and delete frees the slot for the next insert. Quiet appends
 * add rows in bulk with no notifications until settleQuietAppends rebuilds the visible list.
 * Observers hear of each change unless controls are disabled, and hooks run at set points around
 * open, scroll, post and delete.
 */
#include "data_set.h"

#include "text_helpers.h"

#include <QDateTime>
#include <algorithm>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// The record number after key; the top of the range has none, so it stays there.
qint64 keyAfter(qint64 key)
{
    return key == std::numeric_limits<qint64>::max() ? key : key + 1;
}

QVector<FieldType> storedTypes(const QVector<FieldDef> &fields)
{
    // The column layout: the types of the stored fields in field order, calculated fields left
    // out.
    QVector<FieldType> types;
    for (const FieldDef &field : fields) {
        if (!field.calculated)
            types << field.type;
    }
    return types;
}

bool hasSurrogate(QStringView text)
{
    // Masking a UTF-16 unit with 0xF800 keeps its top five bits, so the comparison with 0xD800
    // matches exactly the surrogate range 0xD800–0xDFFF.
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
#if defined(__SSE2__)
    // Eight characters at a time; the last eight may overlap the ones before.
    if (size >= 8) {
        const __m128i mask = _mm_set1_epi16(short(0xF800));
        const __m128i surrogate = _mm_set1_epi16(short(0xD800));
        const auto found = [&](qsizetype at) {
            const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + at));
            return _mm_cmpeq_epi16(_mm_and_si128(eight, mask), surrogate);
        };
        // Starting from the last eight covers a tail shorter than eight; for size 13 this reads
        // 5–12, then the loop reads 0–7 and stops, since 8 + 8 is not below 13.
        __m128i any = found(size - 8);
        for (qsizetype i = 0; i + 8 < size; i += 8)
            any = _mm_or_si128(any, found(i));
        return _mm_movemask_epi8(any) != 0;
    }
#endif
    // Texts under eight units, or builds without SSE2, OR every unit's test together without
    // branching.
    unsigned found = 0;
    for (qsizetype i = 0; i < size; ++i)
        found |= unsigned((units[i] & 0xF800) == 0xD800);
    return found != 0;
}

// The text a variant holding a QString holds, without a copy.
const QString &textOf(const QVariant &value)
{
    // The variant must really hold a QString; a reference into it is returned, so it lives only as
    // long as the variant.
    Q_ASSERT(value.typeId() == QMetaType::QString);
    return *static_cast<const QString *>(value.constData());
}

// Most texts are stored as they come; only those longer than their field or holding a
// surrogate to mend need a new copy.
bool keptAsIs(const FieldDef &def, QStringView text)
{
    // A field size of zero or less means no length limit.
    return (def.size <= 0 || text.size() <= def.size) && !hasSurrogate(text);
}

QString fitted(const FieldDef &def, const QString &text)
{
    // With no length limit the text's own length is passed, so only surrogate mending can change
    // it.
    return FitText(text, def.size > 0 ? def.size : text.size());
}

// A value already in its field's form (null, a qlonglong or a QString) as a cell reading it
// in place.
StoredCell cellOf(const QVariant &value)
{
    // The value must already be normalised: any type other than null or qlonglong is taken as a
    // QString, and the text cell points into the variant, which must outlive it.
    switch (value.typeId()) {
    case QMetaType::UnknownType: return StoredCell::null();
    case QMetaType::LongLong: return StoredCell::integer(*static_cast<const qlonglong *>(value.constData()));
    default: return StoredCell::ofText(textOf(value));
    }
}

QVariant valueOf(const StoredCell &cell)
{
    // The reverse of cellOf; text cells become QStrings made from their views.
    switch (cell.kind) {
    case StoredCell::Kind::Null: return {};
    case StoredCell::Kind::Integer: return qlonglong(cell.number);
    case StoredCell::Kind::Text: return cell.text.toString();
    }
    return {};
}
} // namespace

// The columns are laid out from the stored types at once, so an unopened table still reads as
// empty with the right layout.
DataSet::DataSet(QString name, QVector<FieldDef> fields)
    : m_name(std::move(name)), m_fields(std::move(fields)), m_rows(storedTypes(m_fields))
{
    for (int i = 0; i < m_fields.size(); ++i) {
        // Stored fields must all come first: a field's index is then also its column index, which
        // storedValuesOf and post rely on.
        if (m_fields[i].calculated) {
            m_hasCalculated = true;
            continue;
        }
        Q_ASSERT_X(!m_hasCalculated, "DataSet", "stored fields come before calculated ones");
        m_storedFields << i;
        // The first stored AutoInc field becomes the key, and the index starts as that key alone.
        if (m_fields[i].type == FieldType::AutoInc && m_keyField < 0)
            m_keyField = i;
    }
    if (m_keyField >= 0)
        setIndexFields({m_fields[m_keyField].name});
}

int DataSet::fieldIndex(const QString &fieldName) const
{
    // Names match without regard to letter case; -1 for an unknown name, which the value and
    // setValue overloads turn into no-ops.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

StoredColumns DataSet::newColumns() const
{
    return StoredColumns(storedTypes(m_fields));
}

void DataSet::open(StoredColumns rows, qint64 nextAutoInc)
{
    // An open table is closed first, so observers see the reset of the old rows before the new
    // ones.
    if (isActive())
        close();
    if (beforeOpen)
        beforeOpen(*this);
    m_freeSlots.clear();
    m_rows = std::move(rows);
    // Texts read from a file are held to their field's size here.
    for (int field : std::as_const(m_storedFields))
        m_rows.limitLength(field, m_fields[field].size);
    m_live.assign(m_rows.rowCount(), true);
    // The next record number is at least 1 and past the largest key read; for keys 3 and 7 and a
    // saved next of 5, it becomes 8.
    m_nextAutoInc = std::max<qint64>(1, nextAutoInc);
    if (m_keyField >= 0) {
        for (size_t row = 0; row < m_rows.rowCount(); ++row)
            m_nextAutoInc = std::max(m_nextAutoInc, keyAfter(m_rows.integer(row, m_keyField)));
    }
    ++m_changeCount;
    m_state = State::Browse;
    rebuildOrder();
    rebuildVisible(-1);
    // The cursor starts on the first visible row, or at -1 with bof and eof both set when nothing
    // is visible.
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
    // Back to an empty table of the same layout; no open or close hooks run.
    m_state = State::Inactive;
    m_rows = newColumns();
    m_live = {};
    m_freeSlots.clear();
    m_order.clear();
    m_visible.clear();
    m_quietAppends = m_quietOrderStale = false;
    m_buffer.clear();
    m_editSlot = -1;
    m_position = -1;
    m_bof = m_eof = true;
    notifyReset();
}

int DataSet::currentSlot() const
{
    // While afterPost runs, the posted row counts as current even when the filter hides it.
    if (m_postedSlot >= 0)
        return m_postedSlot;
    return m_position >= 0 && m_position < m_visible.size() ? m_visible[m_position] : -1;
}

void DataSet::setPosition(int position)
{
    // A display following a row that post() is moving must not move the cursor (nor post
    // again) half-way; post() sets the position itself once the row is in place.
    if (m_placingPostedRow)
        return;
    // Moving with an unsaved edit posts it first; when the post fails the cursor stays where it
    // is.
    if (isEditing() && !post())
        return;
    const int old = m_position;
    m_position = m_visible.isEmpty() ? -1 : std::clamp(position, 0, int(m_visible.size()) - 1);
    // Observers and afterScroll hear only of a real move, so repeating the same position costs
    // nothing.
    if (m_position != old) {
        notify([this](DataSetObserver *o) { o->dataSetCurrentChanged(m_position); });
        if (afterScroll)
            afterScroll(*this);
    }
}

void DataSet::first()
{
    setPosition(0);
    // The flags are set after the move, since setPosition leaves them untouched.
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
    // At the last row only eof is set; the cursor does not move.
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
    // False when the move did not happen, as when a pending edit failed to post.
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
    // A calculated field needs the whole record, since onCalcFields fills it from the other
    // fields.
    if (m_fields[field].calculated)
        return record().value(field);
    // During an edit values come from the buffer, except while afterPost runs, when they come from
    // the posted row.
    if (isEditing() && m_postedSlot < 0)
        return m_buffer[field];
    const int slot = currentSlot();
    return slot < 0 ? QVariant() : m_rows.value(size_t(slot), field);
}

QVariant DataSet::value(const QString &fieldName) const
{
    return value(fieldIndex(fieldName));
}

DataSet::Values DataSet::record() const
{
    Values values;
    if (isEditing()) {
        // The edit buffer already has one entry per field, calculated ones included.
        values = m_buffer;
    } else {
        const int slot = currentSlot();
        if (slot < 0)
            return Values(m_fields.size());
        // The stored values are widened with null entries for the calculated fields, then filled.
        values = storedValuesOf(slot);
        values.resize(m_fields.size());
    }
    fillCalculated(values);
    return values;
}

DataSet::Values DataSet::storedValuesOf(int slot) const
{
    Values values(m_storedFields.size());
    for (int field = 0; field < values.size(); ++field)
        values[field] = m_rows.value(size_t(slot), field);
    return values;
}

QVariant DataSet::valueAt(int position, int field) const
{
    if (position < 0 || position >= m_visible.size() || field < 0 || field >= m_fields.size())
        return {};
    const int slot = m_visible[position];
    // A stored field is read straight from its column; only a calculated one builds a record of
    // that row.
    if (!m_fields[field].calculated)
        return m_rows.value(size_t(slot), field);
    Values values = storedValuesOf(slot);
    values.resize(m_fields.size());
    fillCalculated(values);
    return values[field];
}

QVariant DataSet::normalised(int field, QVariant value) const
{
    normalise(field, value);
    return value;
}

void DataSet::normalise(int field, QVariant &value) const
{
    const int type = value.typeId();
    // An invalid variant stays invalid; a typed null becomes invalid too, so every null compares
    // the same.
    if (type == QMetaType::UnknownType)
        return;
    if (value.isNull()) {
        value = QVariant();
        return;
    }
    const FieldDef &def = m_fields[field];
    switch (def.type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        // Integer fields take any convertible value as qlonglong; text that does not parse becomes
        // 0 under toLongLong.
        if (type != QMetaType::LongLong)
            value = value.toLongLong();
        return;
    case FieldType::DateTime:
        // Kept as ISO text: building local date-times costs too much on large tables.
        if (type == QMetaType::QDateTime)
            value = value.toDateTime().toString(Qt::ISODateWithMs);
        else if (type != QMetaType::QString)
            value = value.toString();
        return;
    case FieldType::Text: {
        if (type != QMetaType::QString)
            value = value.toString();
        const QString &text = textOf(value);
        // Text too long for its field, or holding a surrogate, is replaced by a fitted copy; other
        // text is kept unchanged.
        if (!keptAsIs(def, text))
            value = fitted(def, text);
        return;
    }
    }
}

// made owns every text this creates, so the cells that point into it stay readable as long as made
// lives.
void DataSet::normalise(int field, StoredCell &cell, std::vector<QString> &made) const
{
    using Kind = StoredCell::Kind;
    if (cell.kind == Kind::Null)
        return;
    const FieldDef &def = m_fields[field];
    if (!FieldIsText(def.type)) {
        if (cell.kind == Kind::Text)
            cell = StoredCell::integer(cell.text.toLongLong());
        return;
    }
    if (cell.kind == Kind::Integer) {
        // A number in a text field is stored as its decimal text: 42 becomes "42".
        made.push_back(QString::number(cell.number));
        cell = StoredCell::ofText(made.back());
    }
    // A date-time is kept as the ISO text it comes as.
    if (def.type == FieldType::Text && !keptAsIs(def, cell.text)) {
        // The copy's characters stay where they are when made grows.
        made.push_back(fitted(def, cell.text.toString()));
        cell.text = made.back();
    }
}

void DataSet::setValue(int field, const QVariant &value)
{
    if (field < 0 || field >= m_fields.size())
        return;
    // Setting a value in Browse starts an edit of the current row; with no current row nothing is
    // set.
    if (m_state == State::Browse)
        edit();
    if (!isEditing())
        return;
    m_buffer[field] = normalised(field, value);
    // Observers hear of both the row shown as changed and the buffer, so displays and bound
    // controls follow the edit.
    if (m_position >= 0)
        notify([this](DataSetObserver *o) { o->dataSetRowChanged(m_position); });
    notify([](DataSetObserver *o) { o->dataSetBufferChanged(); });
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
    // A pending edit is posted first, and a failed post stops the append.
    if (isEditing() && !post())
        return;
    // The new row starts with every field null; afterInsert may fill defaults into it.
    m_buffer = Values(m_fields.size());
    m_editSlot = -1;
    setState(State::Insert);
    if (afterInsert)
        afterInsert(*this);
}

void DataSet::edit()
{
    // Only from Browse and with a current row; the buffer takes the row's stored values and the
    // slot is remembered for post.
    if (m_state != State::Browse)
        return;
    const int slot = currentSlot();
    if (slot < 0)
        return;
    m_buffer = storedValuesOf(slot);
    m_buffer.resize(m_fields.size());
    m_editSlot = slot;
    setState(State::Edit);
    if (afterEdit)
        afterEdit(*this);
}

DataSet::Values DataSet::storedOf(const Values &values) const
{
    // The buffer's leading entries are the stored fields, since stored fields come first.
    return values.mid(0, m_storedFields.size());
}

bool DataSet::post()
{
    if (!isEditing())
        return m_state == State::Browse;
    QString failure;
    try {
        // beforePost rejects the row by throwing DataSetError; its message becomes the failure
        // passed to onPostError.
        if (beforePost)
            beforePost(*this);
    } catch (const DataSetError &error) {
        failure = QString::fromUtf8(error.what());
    }
    // A hook that posted or cancelled the row itself leaves nothing to do.
    if (failure.isEmpty() && !isEditing())
        return true; // the hook settled the row itself
    const bool inserting = m_state == State::Insert;
    qint64 assignedKey = 0;
    // Only an insert with a null key gets the next record number; a key set by the caller is kept.
    if (failure.isEmpty() && inserting && m_keyField >= 0 && m_buffer[m_keyField].isNull()) {
        // The top record number is never handed out, since keyAfter cannot move past it.
        if (m_nextAutoInc == std::numeric_limits<qint64>::max()) {
            failure = QStringLiteral("the table has no record numbers left");
        } else {
            assignedKey = m_nextAutoInc;
            m_buffer[m_keyField] = assignedKey;
        }
    }
    if (failure.isEmpty() && m_storage) {
        const Values stored = storedOf(m_buffer);
        // Storage receives the next record number with the row, so the file can keep it for the
        // next open.
        const qint64 next = std::max(m_nextAutoInc, keyAfter(assignedKey));
        // An edit that changed nothing is counted as written without touching storage.
        const bool unchanged = !inserting && stored == storedValuesOf(m_editSlot);
        const bool written = unchanged || (inserting ? m_storage->insertRow(stored, next) : m_storage->updateRow(stored));
        if (!written)
            failure = QStringLiteral("the table file could not be written");
    }
    if (!failure.isEmpty()) {
        // A record number taken for a failed insert is put back, so the next try takes a fresh
        // one; the row stays in edit.
        if (assignedKey)
            m_buffer[m_keyField] = QVariant();
        if (onPostError)
            onPostError(*this, failure);
        return false;
    }
    if (m_keyField >= 0)
        m_nextAutoInc = std::max(m_nextAutoInc, keyAfter(m_buffer[m_keyField].toLongLong()));

    int slot = m_editSlot;
    // From here observers may redraw while the row is half placed; setPosition ignores them until
    // the flag is cleared.
    m_placingPostedRow = true;
    if (inserting) {
        if (!m_freeSlots.isEmpty()) {
            // A slot freed by a delete is reused, the most recently freed first; otherwise a new
            // row is added at the end of the columns.
            slot = m_freeSlots.takeLast();
        } else {
            slot = int(m_live.size());
            m_live.push_back(false);
            m_rows.appendEmptyRow();
        }
    } else {
        // An edited row may have changed its index fields, so it leaves the order and visible
        // lists and is placed again below.
        const int orderPos = int(std::find(m_order.begin(), m_order.end(), slot) - m_order.begin());
        m_order.remove(orderPos);
        const int visiblePos = int(m_visible.indexOf(slot));
        if (visiblePos >= 0) {
            m_visible.remove(visiblePos);
            notify([visiblePos](DataSetObserver *o) { o->dataSetRowRemoved(visiblePos); });
        }
    }
    for (int field = 0; field < m_storedFields.size(); ++field)
        m_rows.setValue(size_t(slot), field, m_buffer[field]);
    m_live[size_t(slot)] = true;
    ++m_changeCount;
    m_buffer.clear();
    m_editSlot = -1;
    // The slot is placed by the index, with the slot number breaking ties, so both lists stay
    // sorted.
    m_order.insert(lowerBound(m_order, slot), slot);
    m_state = State::Browse;
    // A posted row the filter passes becomes current; one the filter hides leaves the cursor on a
    // valid neighbouring position.
    if (passes(slot)) {
        const int at = lowerBound(m_visible, slot);
        m_visible.insert(at, slot);
        notify([at](DataSetObserver *o) { o->dataSetRowInserted(at); });
        m_position = at;
    } else {
        m_position = std::min<int>(std::max(m_position, 0), int(m_visible.size()) - 1);
    }
    m_placingPostedRow = false;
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
    // The row's stored values stay as they were; observers are told to redraw the current row
    // without the edit.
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
    // Deleting a row being inserted only abandons it, and counts as a success.
    if (m_state == State::Insert) {
        cancel();
        return true;
    }
    // An edit is abandoned before the stored row is deleted.
    if (m_state == State::Edit)
        cancel();
    const int slot = currentSlot();
    if (slot < 0)
        return false;
    if (beforeDelete)
        beforeDelete(*this);
    // Storage deletes by key; when it fails, onDeleteError runs and the row stays.
    if (m_storage && m_keyField >= 0 && !m_storage->deleteRow(m_rows.integer(size_t(slot), m_keyField))) {
        if (onDeleteError)
            onDeleteError(*this);
        return false;
    }
    const int position = m_position;
    m_visible.remove(position);
    m_order.remove(int(std::find(m_order.begin(), m_order.end(), slot) - m_order.begin()));
    m_live[size_t(slot)] = false;
    // The slot is cleared and kept for reuse by a later insert, so the columns never shrink.
    m_rows.clearRow(size_t(slot));
    m_freeSlots << slot;
    ++m_changeCount;
    notify([position](DataSetObserver *o) { o->dataSetRowRemoved(position); });
    // The cursor keeps its position, clamped: deleting the last of five rows, at position 4,
    // leaves it on position 3.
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

int DataSet::compareSlots(int slotA, int slotB) const
{
    for (int field : m_index) {
        int c = 0;
        if (FieldIsText(m_fields[field].type)) {
            // Texts compare by QString::compare, which is case-sensitive; numbers compare as
            // qint64.
            c = m_rows.text(size_t(slotA), field).compare(m_rows.text(size_t(slotB), field));
        } else {
            const qint64 p = m_rows.integer(size_t(slotA), field);
            const qint64 q = m_rows.integer(size_t(slotB), field);
            c = p < q ? -1 : (p > q ? 1 : 0);
        }
        if (c != 0)
            return c;
    }
    return 0;
}

int DataSet::compareWithProbe(int slot, const Values &probe) const
{
    // Only as many fields as the probe holds are compared, so a shorter probe matches the leading
    // index fields.
    for (int i = 0; i < m_index.size() && i < probe.size(); ++i) {
        const int field = m_index[i];
        int c = 0;
        if (FieldIsText(m_fields[field].type)) {
            c = m_rows.text(size_t(slot), field).compare(probe[i].toString());
        } else {
            const qint64 p = m_rows.integer(size_t(slot), field);
            const qint64 q = probe[i].toLongLong();
            c = p < q ? -1 : (p > q ? 1 : 0);
        }
        if (c != 0)
            return c;
    }
    return 0;
}

bool DataSet::lessThan(int slotA, int slotB) const
{
    const int c = compareSlots(slotA, slotB);
    // Equal index values are ordered by slot, so the order is strict and lower_bound finds one
    // exact slot.
    return c != 0 ? c < 0 : slotA < slotB;
}

int DataSet::lowerBound(const QVector<int> &slots, int slot) const
{
    // slots must already be sorted by lessThan.
    return int(std::lower_bound(slots.begin(), slots.end(), slot, [this](int a, int b) { return lessThan(a, b); }) -
               slots.begin());
}

bool DataSet::passes(int slot) const
{
    // With filtering off or no filter set, every row passes.
    return !m_filtered || !m_filter || m_filter(*this, StoredRow(m_rows, size_t(slot)));
}

void DataSet::rebuildOrder()
{
    m_order.clear();
    m_order.reserve(qsizetype(m_live.size()));
    // Only live slots take part; freed slots stay out of the order.
    for (size_t i = 0; i < m_live.size(); ++i) {
        if (m_live[i])
            m_order << int(i);
    }
    const auto byIndex = [this](int a, int b) { return lessThan(a, b); };
    // Tables are read in key order, so the order is usually there already.
    if (std::is_sorted(m_order.begin(), m_order.end(), byIndex))
        return;
    // A single integer index sorts plain (key, slot) pairs, which gives the same order as lessThan
    // with less cost per comparison.
    if (m_index.size() == 1 && !FieldIsText(m_fields[m_index[0]].type)) {
        const int field = m_index[0];
        std::vector<std::pair<qint64, int>> keys;
        keys.reserve(size_t(m_order.size()));
        for (int slot : std::as_const(m_order))
            keys.emplace_back(m_rows.integer(size_t(slot), field), slot);
        std::sort(keys.begin(), keys.end());
        for (size_t i = 0; i < keys.size(); ++i)
            m_order[int(i)] = keys[i].second;
        return;
    }
    std::sort(m_order.begin(), m_order.end(), byIndex);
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
    // The cursor stays on keepSlot if it is still visible; otherwise its old position is clamped
    // into the new list.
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
        // Unknown field names are dropped from the index, while the names are kept as given.
        const int field = fieldIndex(fieldName);
        if (field >= 0)
            index << field;
    }
    if (index == m_index)
        return;
    const int keep = currentSlot();
    m_index = index;
    m_indexNames = fieldNames;
    // A closed table only remembers the index; open builds the order from it.
    if (!isActive())
        return;
    rebuildOrder();
    rebuildVisible(keep);
    notifyReset();
}

bool DataSet::findKey(const QVariantList &values)
{
    Values probe;
    // The values are normalised like stored ones, so the probe compares with stored cells in their
    // own form.
    for (int i = 0; i < m_index.size() && i < values.size(); ++i)
        probe << normalised(m_index[i], values[i]);
    // The binary search lands on the first visible row not below the probe, so among equal rows
    // the first in order is found.
    const auto it = std::lower_bound(m_visible.begin(), m_visible.end(), 0,
                                     [&](int slot, int) { return compareWithProbe(slot, probe) < 0; });
    const bool found = it != m_visible.end() && compareWithProbe(*it, probe) == 0;
    if (found)
        moveTo(int(it - m_visible.begin()));
    return found;
}

DataSet::Bookmark DataSet::bookmark() const
{
    const int slot = currentSlot();
    // A bookmark is the row's slot number, or noBookmark with no current row.
    return slot < 0 ? noBookmark : Bookmark(slot);
}

bool DataSet::bookmarkValid(Bookmark bookmark) const
{
    return bookmark >= 0 && bookmark < qint64(m_live.size()) && m_live[size_t(bookmark)];
}

bool DataSet::gotoBookmark(Bookmark bookmark)
{
    if (!bookmarkValid(bookmark))
        return false;
    const int slot = int(bookmark);
    const int at = lowerBound(m_visible, slot);
    // A row the filter hides cannot be gone to, and false is returned.
    if (at >= m_visible.size() || m_visible[at] != slot)
        return false;
    return moveTo(at);
}

void DataSet::setFilter(FilterHook filter)
{
    // The new filter takes effect at the next refilter or setFiltered.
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

int DataSet::slotOfKey(qint64 key) const
{
    if (m_keyField < 0)
        return -1;
    // When the key alone is the index the order list is sorted by key, so a binary search finds
    // it; otherwise every live row is scanned.
    if (m_index == QVector<int>{m_keyField}) {
        const auto it = std::lower_bound(m_order.begin(), m_order.end(), key, [this](int slot, qint64 k) {
            return m_rows.integer(size_t(slot), m_keyField) < k;
        });
        return it != m_order.end() && m_rows.integer(size_t(*it), m_keyField) == key ? *it : -1;
    }
    const auto it = std::find_if(m_order.begin(), m_order.end(),
                                 [&](int slot) { return m_rows.integer(size_t(slot), m_keyField) == key; });
    return it != m_order.end() ? *it : -1;
}

// Re-tests one row against the filter after it changed, showing or hiding it without rebuilding
// the visible list.
void DataSet::refilterKey(qint64 key)
{
    const int slot = isActive() ? slotOfKey(key) : -1;
    if (slot < 0)
        return;
    const int at = lowerBound(m_visible, slot);
    const bool shown = at < m_visible.size() && m_visible[at] == slot;
    if (shown == passes(slot))
        return;
    const int current = currentSlot();
    if (shown) {
        m_visible.remove(at);
        notify([at](DataSetObserver *o) { o->dataSetRowRemoved(at); });
    } else {
        m_visible.insert(at, slot);
        notify([at](DataSetObserver *o) { o->dataSetRowInserted(at); });
    }
    // The cursor stays on the same row; when that row was the one hidden, the old position is
    // clamped instead.
    int position = current >= 0 ? lowerBound(m_visible, current) : -1;
    if (position < 0 || position >= m_visible.size() || m_visible[position] != current)
        position = m_visible.isEmpty() ? -1 : std::clamp(m_position, 0, int(m_visible.size()) - 1);
    m_position = position;
    m_bof = m_position <= 0;
    m_eof = m_visible.isEmpty();
    notify([this](DataSetObserver *o) { o->dataSetCurrentChanged(m_position); });
}

// Rows are not read again; the open hooks run around a refilter so the hooks can renew what the
// filter depends on.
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

bool DataSetStorage::insertRows(std::span<const StoredCell> cells, int fieldCount, qint64 nextAutoInc)
{
    // Each row is converted and written alone; the first failure stops the loop and returns false.
    for (size_t at = 0; at < cells.size(); at += size_t(fieldCount)) {
        QVector<QVariant> row;
        row.reserve(fieldCount);
        for (const StoredCell &cell : cells.subspan(at, size_t(fieldCount)))
            row << valueOf(cell);
        if (!insertRow(row, nextAutoInc))
            return false;
    }
    return true;
}

std::optional<qint64> DataSet::appendQuietly(Values stored)
{
    std::vector<Values> rows { std::move(stored) };
    if (!appendQuietly(rows))
        return std::nullopt;
    // The returned value is the key the row got, or 0 for a table with no key field.
    return m_keyField >= 0 ? rows.front()[m_keyField].toLongLong() : 0;
}

bool DataSet::appendQuietly(std::vector<Values> &rows)
{
    const auto fieldCount = size_t(m_storedFields.size());
    std::vector<StoredCell> cells;
    cells.reserve(rows.size() * fieldCount);
    for (Values &stored : rows) {
        // A row must hold exactly one value per stored field, or nothing is appended.
        if (size_t(stored.size()) != fieldCount)
            return false;
        for (int field = 0; field < stored.size(); ++field) {
            // Values are normalised in place, so the cells can read their texts from rows.
            normalise(field, stored[field]);
            cells.push_back(cellOf(stored[field]));
        }
    }
    if (!appendQuietly(cells))
        return false;
    // The record numbers assigned are written back into the caller's rows.
    for (size_t row = 0; m_keyField >= 0 && row < rows.size(); ++row)
        rows[row][m_keyField] = qlonglong(cells[row * fieldCount + size_t(m_keyField)].number);
    return true;
}

bool DataSet::appendQuietly(std::span<StoredCell> cells)
{
    const auto fieldCount = size_t(m_storedFields.size());
    // The cells must form whole rows of the stored fields.
    if (!isActive() || fieldCount == 0 || cells.size() % fieldCount != 0)
        return false;
    std::vector<QString> made;
    qint64 next = m_nextAutoInc;
    // Every row is normalised and given its key before anything is written, so a failure leaves
    // the table and its record counter as they were.
    for (size_t at = 0; at < cells.size(); at += fieldCount) {
        for (size_t field = 0; field < fieldCount; ++field)
            normalise(int(field), cells[at + field], made);
        if (m_keyField < 0)
            continue;
        StoredCell &key = cells[at + size_t(m_keyField)];
        if (key.kind == StoredCell::Kind::Null) {
            if (next == std::numeric_limits<qint64>::max())
                return false;
            key = StoredCell::integer(next);
        }
        next = std::max(next, keyAfter(key.number));
    }
    // All rows go to storage in one call; only after it succeeds are they added in memory.
    if (m_storage && !m_storage->insertRows(cells, int(fieldCount), next))
        return false;
    m_nextAutoInc = next;
    for (size_t at = 0; at < cells.size(); at += fieldCount) {
        const int slot = int(m_live.size());
        appendStored(cells.subspan(at, fieldCount));
        m_live.push_back(true);
        // Rows usually come in key order, so the index order only grows at its end.
        if (!m_quietOrderStale && (m_order.isEmpty() || lessThan(m_order.last(), slot)))
            m_order << slot;
        else
            m_quietOrderStale = true;
    }
    // The visible list and observers are left alone until settleQuietAppends.
    ++m_changeCount;
    m_quietAppends = true;
    return true;
}

void DataSet::appendStored(std::span<const StoredCell> row)
{
    for (size_t field = 0; field < row.size(); ++field) {
        const StoredCell &cell = row[field];
        switch (cell.kind) {
        case StoredCell::Kind::Null: m_rows.appendNull(int(field)); break;
        case StoredCell::Kind::Integer: m_rows.appendInteger(int(field), cell.number); break;
        case StoredCell::Kind::Text: m_rows.appendText(int(field), cell.text); break;
        }
    }
}

// Reserves room for rows about to be appended quietly, so the columns and lists grow once.
void DataSet::expectAppends(size_t rows)
{
    if (!isActive() || rows == 0)
        return;
    const size_t total = m_live.size() + rows;
    m_rows.reserve(total);
    m_live.reserve(total);
    m_order.reserve(qsizetype(total));
}

void DataSet::settleQuietAppends()
{
    // Rows appended quietly stay out of the visible list until this runs; an order that went out
    // of sequence is rebuilt in full.
    if (!m_quietAppends)
        return;
    const int keep = currentSlot();
    if (m_quietOrderStale)
        rebuildOrder();
    m_quietAppends = m_quietOrderStale = false;
    rebuildVisible(keep);
    notifyReset();
}

void DataSet::disableControls()
{
    // Calls nest: observers stay silent until every disableControls has its enableControls.
    ++m_disabled;
}

void DataSet::enableControls()
{
    // Changes made while disabled are not replayed; a single reset tells observers to read
    // everything again.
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

void DataSet::forEachStoredRow(const std::function<void(StoredRow)> &visit) const
{
    // Rows are visited in index order, rows the filter hides included.
    for (int slot : m_order)
        visit(StoredRow(m_rows, size_t(slot)));
}

QList<DataSet::Values> DataSet::storedRows() const
{
    QList<Values> rows;
    rows.reserve(m_order.size());
    // Rows come out in key order whatever the index, when the table has a key.
    QVector<int> byKey = m_order;
    if (m_keyField >= 0) {
        std::sort(byKey.begin(), byKey.end(), [this](int a, int b) {
            return m_rows.integer(size_t(a), m_keyField) < m_rows.integer(size_t(b), m_keyField);
        });
    }
    for (int slot : byKey)
        rows << storedValuesOf(slot);
    return rows;
}

template <typename F> void DataSet::notify(F &&f)
{
    // Notifications while controls are disabled are dropped, not queued.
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
