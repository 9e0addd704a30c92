#pragma once

#include "contact_records.h"
#include "membership_cache.h"
#include "number_map.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class ContactStore;

// The session's undo and redo of the actions that remove contacts or membership rows, and of
// imports. Undoing puts back exactly the rows an action took away (or takes away exactly what an
// import added) under the same numbers. A step keeps copies of the rows it would put back; an
// import's step, while its rows are in the tables, keeps only the numbers it handed out and copies
// them when it is undone. A save or delete, outside the history, of a row a step would take away
// or of a contact it needs ends the history at once.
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
        MembershipCache m_memberships;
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
        QStringList m_groupNames;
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
        qint64 Order = 0;
        QString Group;
        qint64 OrderPhotos = 0;
        quint8 nulls = 0;
    };
    // Record numbers: a run handed out together [first, end), or the sorted numbers listed.
    struct Numbers
    {
        qint64 first = 0;
        qint64 end = 0;
        std::vector<qint64> listed;
        bool contains(qint64 number) const;
    };
    struct Step
    {
        bool removal = true; // otherwise an addition
        // The rows, with their contacts, when the next replay puts them back or compares them
        // before taking them away; empty for an import whose rows are in the tables.
        std::vector<Membership> memberships;
        std::vector<Contact> contacts;
        qsizetype contactCount = 0;
        qsizetype membershipCount = 0;
        // The step's own rows, and the contacts of other rows its membership rows point to.
        Numbers contactNumbers;
        Numbers membershipNumbers;
        std::vector<qint64> contactsNeeded;
        // Group names the import brought into the group list.
        QStringList newGroupNames;
    };

    void record(Step step);
    // Fills the step's rows from the membership rows `take` accepts, with their contacts when
    // `takeContact` accepts them, as the caches and null fields given hold them.
    template <typename Contacts, typename TakeRow, typename TakeContact>
    static void collect(Step &step, const MembershipCache &memberships, const Contacts &contacts, const NumberMap<quint8> &contactNulls,
                        const NumberMap<quint8> &membershipNulls, TakeRow take, TakeContact takeContact);
    static void listNumbers(Step &step);
    void copyAddedRows(Step &step) const;
    static QString describe(const Step &step);
    // Puts the step's rows into the tables, or takes them out; false when the tables no longer
    // allow it (rows changed or already there).
    bool putBack(const Step &step);
    bool takeAway(const Step &step);
    bool replay(std::vector<Step> &from, std::vector<Step> &to, bool undoing);
    // A row saved or deleted outside the history (-1: no such row): the history ends when a step
    // would take that row or contact away, or needs the contact that went.
    void rowWritten(qint64 contact, qint64 membership);
    void membershipDeleted(qint64 membership, qint64 contact);
    bool holds(qint64 contact, qint64 membership) const;
    bool needs(qint64 contact) const;

    ContactStore &m_store;
    std::vector<Step> m_done;
    std::vector<Step> m_undone;
    int m_recording = 0; // actions being recorded now (they may let the message loop run)
    bool m_replaying = false;
};
