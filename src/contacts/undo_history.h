#pragma once

#include "contact_records.h"
#include "number_map.h"

#include <QObject>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

class ContactStore;

// The session's undo and redo of the actions that remove contacts or membership rows, and of
// imports. Each step keeps the rows it took away or added, with their numbers, so undoing puts
// back exactly those rows (or takes away exactly what an import added) under the same numbers.
// A step whose rows were changed since cannot be replayed: the history then ends, untouched.
class UndoHistory : public QObject
{
    Q_OBJECT
public:
    // Lives as long as the store (it is the store's child object).
    explicit UndoHistory(ContactStore &store);
    // The history of this store, or nullptr when it has none.
    static UndoHistory *of(ContactStore &store);

    // Brackets an action that may remove rows: what it removed becomes one step.
    class Removal
    {
    public:
        explicit Removal(UndoHistory *history);
        ~Removal();
        Removal(const Removal &) = delete;
        Removal &operator=(const Removal &) = delete;

    private:
        UndoHistory *m_history;
        std::vector<valoresDeTabelas> m_memberships;
        NumberMap<TmeuPhotosData> m_contacts;
        NumberMap<quint8> m_contactNulls;
        NumberMap<quint8> m_membershipNulls;
    };

    // Brackets an action that only adds rows (an import): what it added becomes one step.
    class Addition
    {
    public:
        explicit Addition(UndoHistory *history);
        ~Addition();
        Addition(const Addition &) = delete;
        Addition &operator=(const Addition &) = delete;

    private:
        UndoHistory *m_history;
        qint64 m_firstContact = 0;
        qint64 m_firstMembership = 0;
    };

    // Nothing is undone or redone while an action is still being recorded.
    bool canUndo() const { return m_recording == 0 && !m_done.empty(); }
    bool canRedo() const { return m_recording == 0 && !m_undone.empty(); }
    // What the next undo or redo would reverse, in the current language ("5,000 contacts removed").
    QString undoText() const;
    QString redoText() const;
    // False when there was nothing to do or the step's rows have changed (the history then ends).
    bool undo();
    bool redo();
    void clear();

Q_SIGNALS:
    void changed();

private:
    // The caches keep no difference between an empty text and none at all, the tables do: each
    // row keeps which of its fields held no value (a bit per stored field).
    struct Contact
    {
        qint64 number = 0;
        TmeuPhotosData fields;
        quint8 nulls = 0;
    };
    struct Membership
    {
        valoresDeTabelas row;
        quint8 nulls = 0;
    };
    struct Step
    {
        bool removal = true; // otherwise an addition
        std::vector<Membership> memberships;
        std::vector<Contact> contacts;
    };

    void record(Step step);
    static QString describe(const Step &step);
    // Puts the step's rows into the tables, or takes them out; false when the tables no longer
    // allow it (rows changed or already there).
    bool putBack(const Step &step);
    bool takeAway(const Step &step);
    bool replay(std::vector<Step> &from, std::vector<Step> &to, bool undoing);

    ContactStore &m_store;
    std::vector<Step> m_done;
    std::vector<Step> m_undone;
    int m_recording = 0; // actions being recorded now (they may let the message loop run)
};
