#pragma once

#include "stored_columns.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

struct FieldDef
{
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;            // maximum length of a text field
    bool calculated = false; // filled by the calculated-fields hook, never stored
};

// Thrown by a before-post hook (or anything it calls) to reject the save.
class DataSetError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One stored value as a bulk append hands it over: a null, a number or a text read in place,
// valid until the append returns.
struct StoredCell
{
    enum class Kind : quint8 { Null, Integer, Text };

    Kind kind = Kind::Null;
    qint64 number = 0;
    QStringView text;

    static StoredCell null() { return {}; }
    static StoredCell integer(qint64 value) { return {Kind::Integer, value, {}}; }
    static StoredCell ofText(QStringView value) { return {Kind::Text, 0, value}; }
};

// One stored row seen in place, valid until the table changes.
class StoredRow
{
public:
    StoredRow(const StoredColumns &columns, size_t row) : m_columns(columns), m_row(row) {}
    QVariant operator[](int field) const { return m_columns.value(m_row, field); }
    bool isNull(int field) const { return m_columns.isNull(m_row, field); }
    qint64 integer(int field) const { return m_columns.integer(m_row, field); }
    QStringView text(int field) const { return m_columns.text(m_row, field); }
    // Where the row is kept among the table's stored rows.
    size_t index() const { return m_row; }

private:
    const StoredColumns &m_columns;
    size_t m_row;
};

// What a display bound to a data set hears about it.
class DataSetObserver
{
public:
    virtual ~DataSetObserver() = default;
    virtual void dataSetReset() = 0;
    virtual void dataSetRowInserted(int position) = 0;
    virtual void dataSetRowRemoved(int position) = 0;
    virtual void dataSetRowChanged(int position) = 0;
    virtual void dataSetCurrentChanged(int position) = 0;
    virtual void dataSetStateChanged() = 0;
    // A value of the row being inserted or edited changed (also when no row is current).
    virtual void dataSetBufferChanged() {}
};

// Where posted rows are written at once. Values hold the stored fields only, in field order.
class DataSetStorage
{
public:
    virtual ~DataSetStorage() = default;
    virtual bool insertRow(const QVector<QVariant> &stored, qint64 nextAutoInc) = 0;
    // Several rows at once, all or none; row by row unless the storage knows better.
    // The cells hold the rows one after another, fieldCount cells each, every cell in its
    // field's form.
    virtual bool insertRows(std::span<const StoredCell> cells, int fieldCount, qint64 nextAutoInc);
    virtual bool updateRow(const QVector<QVariant> &stored) = 0;
    virtual bool deleteRow(qint64 key) = 0;
    // Heap memory a row takes once stored, with what its owner builds over it; 0: unknown.
    virtual qint64 memoryPerRow() const { return 0; }
};

// An in-memory table: rows, a current row, edit states, an index order, a row filter,
// calculated fields, bookmarks and the event hooks of its owner.
class DataSet
{
public:
    enum class State { Inactive, Browse, Insert, Edit };
    using Values = QVector<QVariant>;
    using Hook = std::function<void(DataSet &)>;
    using CalcHook = std::function<void(const DataSet &, Values &)>;
    using FilterHook = std::function<bool(const DataSet &, StoredRow)>;
    using Bookmark = qint64;
    static constexpr Bookmark noBookmark = -1;

    DataSet(QString name, QVector<FieldDef> fields);

    const QString &name() const { return m_name; }
    const QVector<FieldDef> &fields() const { return m_fields; }
    int fieldIndex(const QString &fieldName) const;
    int keyField() const { return m_keyField; }
    // Positions of the stored fields: they come first, before any calculated field.
    const QVector<int> &storedFields() const { return m_storedFields; }

    // Columns for the stored fields, empty, ready to be filled and opened.
    StoredColumns newColumns() const;
    // Opens with these rows (the stored fields only).
    void open(StoredColumns rows, qint64 nextAutoInc);
    void close();
    bool isActive() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Insert || m_state == State::Edit; }
    void setStorage(DataSetStorage *storage) { m_storage = storage; }
    qint64 nextAutoInc() const { return m_nextAutoInc; }

    // Navigation over the rows that pass the filter, in index order.
    int recordCount() const { return int(m_visible.size()); }
    // Every row, filter ignored.
    int totalRowCount() const { return int(m_order.size()); }
    bool isEmpty() const { return m_visible.isEmpty(); }
    int position() const { return m_position; }
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    void first();
    void last();
    void next();
    void prior();
    bool moveTo(int position);

    // Values of the current row (the edit buffer while inserting or editing).
    QVariant value(int field) const;
    QVariant value(const QString &fieldName) const;
    // The whole current row with its calculated fields filled.
    Values record() const;
    QVariant valueAt(int position, int field) const;
    void setValue(int field, const QVariant &value);
    void setValue(const QString &fieldName, const QVariant &value);

    void append();
    void insert() { append(); }
    void edit();
    bool post();
    void cancel();
    bool deleteCurrent();

    void setIndexFields(const QStringList &fieldNames);
    const QStringList &indexFields() const { return m_indexNames; }
    // Finds the first row whose index fields equal the values; moves to it when found.
    bool findKey(const QVariantList &values);

    Bookmark bookmark() const;
    bool gotoBookmark(Bookmark bookmark);
    bool bookmarkValid(Bookmark bookmark) const;

    void setFilter(FilterHook filter);
    void setFiltered(bool filtered);
    bool filtered() const { return m_filtered; }
    // Applies the filter again to every row (the current row is kept when it still passes).
    // The filter sees the stored fields only.
    void refilter();
    // Applies the filter again to the row with this key only; the current row stays current.
    void refilterKey(qint64 key);
    // Closes and opens again in memory: the before-open hook runs and the filter is applied
    // again; the rows, the current row and an unsaved edit stay.
    void refresh();

    // Bulk loading: normalises and stores one row of stored fields (the key assigned when
    // null) without any hook running or any display hearing of it; its key, or nullopt when
    // it could not be written. The filter and the displays catch up at settleQuietAppends().
    std::optional<qint64> appendQuietly(Values stored);
    // The same for many rows, written all or none; their keys are filled in place.
    bool appendQuietly(std::vector<Values> &rows);
    // The same for rows of cells, one per stored field each, one row after another: texts are
    // read in place, with no copy unless one must be cut or mended. Null key cells get their
    // keys in place.
    bool appendQuietly(std::span<StoredCell> cells);
    void settleQuietAppends();
    // About this many rows will be appended quietly: room for them is made at once.
    void expectAppends(size_t rows);
    qint64 memoryPerRow() const { return m_storage ? m_storage->memoryPerRow() : 0; }

    // While disabled, bound displays hear nothing; enabling again resets them.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }
    void addObserver(DataSetObserver *observer);
    void removeObserver(DataSetObserver *observer);

    // Visits the stored fields of every row in index order, in place, filter ignored; the
    // cursor does not move.
    void forEachStoredRow(const std::function<void(StoredRow)> &visit) const;
    // Goes up with every change to the rows (open, post, delete): equal counts, equal rows.
    quint64 changeCount() const { return m_changeCount; }
    // The stored rows in place, by the index StoredRow::index() and bookmark() give; valid
    // until the table changes.
    const StoredColumns &storedColumns() const { return m_rows; }
    // Every stored row in key order (for writing a whole table out).
    QList<Values> storedRows() const;

    Hook beforeOpen;
    Hook afterOpen;
    Hook afterInsert;
    Hook beforePost;
    Hook afterPost;
    Hook afterEdit;
    Hook afterCancel;
    Hook beforeDelete;
    Hook afterDelete;
    Hook afterScroll;
    CalcHook onCalcFields;
    std::function<void(DataSet &, const QString &)> onPostError;
    // The row stays: its delete could not be written (the before-delete hook had run).
    Hook onDeleteError;

private:
    int currentSlot() const;
    Values storedValuesOf(int slot) const;
    int compareSlots(int slotA, int slotB) const;
    // Compares a row with the first index fields' values (as many as probe holds).
    int compareWithProbe(int slot, const Values &probe) const;
    bool lessThan(int slotA, int slotB) const;
    // First place in slots whose row does not sort before the row in slot.
    int lowerBound(const QVector<int> &slots, int slot) const;
    int slotOfKey(qint64 key) const;
    bool passes(int slot) const;
    void rebuildOrder();
    void rebuildVisible(int keepSlot);
    void setPosition(int position);
    void setState(State state);
    Values storedOf(const Values &values) const;
    QVariant normalised(int field, QVariant value) const;
    // Puts a value into the form its field keeps: null as an invalid variant, a qlonglong, or
    // a QString cut to the field's size.
    void normalise(int field, QVariant &value) const;
    // Puts a cell into the form its field keeps; a text that had to be cut, mended or written
    // out is kept in made until the append ends.
    void normalise(int field, StoredCell &cell, std::vector<QString> &made) const;
    // Appends a row of cells in that form to the columns.
    void appendStored(std::span<const StoredCell> row);
    void fillCalculated(Values &values) const;
    void notifyReset();
    template <typename F> void notify(F &&f);

    QString m_name;
    QVector<FieldDef> m_fields;
    QVector<int> m_storedFields;
    bool m_hasCalculated = false;
    int m_keyField = -1;
    State m_state = State::Inactive;
    DataSetStorage *m_storage = nullptr;
    qint64 m_nextAutoInc = 1;

    // A row's slot is its place in the columns; a deleted row's slot is reused by the next
    // insert.
    StoredColumns m_rows;
    std::vector<bool> m_live;
    QVector<int> m_freeSlots;
    quint64 m_changeCount = 0;
    QVector<int> m_order;   // live slots in index order
    QVector<int> m_visible; // slots of m_order that pass the filter
    int m_position = -1;
    bool m_bof = true;
    bool m_eof = true;

    Values m_buffer;
    int m_editSlot = -1;
    bool m_placingPostedRow = false;
    int m_postedSlot = -1;

    QStringList m_indexNames;
    QVector<int> m_index;
    FilterHook m_filter;
    bool m_filtered = false;
    int m_disabled = 0;
    bool m_quietAppends = false; // rows appended quietly since the last settle
    bool m_quietOrderStale = false; // one of them did not sort last
    QList<DataSetObserver *> m_observers;
};
