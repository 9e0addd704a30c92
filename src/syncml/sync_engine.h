#pragma once

#include "contact_store.h"
#include "sync_messages.h"

#include <QDateTime>
#include <QDomElement>
#include <QHash>
#include <QMultiHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "sync_session.h"

class ChangeStore;
struct ContactCard;

// One synchronisation of the contact tables with a SyncML server, from the entry checks to the
// report. Runs on the user-interface thread; only the HTTP transfers go to a worker.
class SyncEngine {
public:
    enum class Entry { Host, User, Password, Database };

    // What the window that runs a session provides; every hook may stay empty.
    struct Hooks {
        std::function<void()> started; // banner blinks, button reads "Stop", wait cursor
        std::function<void()> ended; // all of that undone
        std::function<void(const SyncReportLine &)> report; // one line of the report
        std::function<void(Entry)> focusEntry;
        // The main list's group picker text and its "Show selected group" box.
        std::function<void(const QString &group, bool showGroup)> showGroup;
        // Pending user input, so that a Stop click reaches requestCancel.
        std::function<void()> letInputThrough;
        // Items sent and received so far by this synchronisation, as its messages go.
        std::function<void(int sent, int received)> progress;
    };

    SyncEngine(SyncSession &session, ChangeStore &store, ContactStore &contacts);

    SyncMessages &messages() { return m_messages; }
    Hooks &hooks() { return m_hooks; }
    bool syncRunning() const { return m_syncRunning; }
    // The session stops once the exchange in progress has ended.
    void requestCancel();
    // The session stops now: the exchange in progress is given up, what the session has learned
    // so far is saved.
    void abortSession();

    // A whole session with the server values in the session; slowSyncChosen is the Slow-Sync box.
    // While a session runs, a call only requests cancellation.
    void RunSyncSession(bool slowSyncChosen);

    // Upper bound of a message we send when the server names no limit of its own.
    static constexpr int defaultMessageLimit = 60000;

private:
    struct LocalChange {
        QString kind; // "Add", "Replace" or "Delete"
        QString name;
        QString mobile;
        QString localId;
        ServerCardParts serverParts = {};
    };
    struct Membership {
        qint64 contact = 0;
        bool rowFound = false;
    };

    // One session; true when changes made here still wait for a two-way session right after.
    bool runSession(bool slowSyncChosen, bool followingUp);
    bool checkEntries();
    bool firstExchange(bool slowSyncChosen);
    static SyncReportLine headerFailure(const QString &status);
    bool sendLocalPackage();
    void exchangeLoop();
    void End();

    void SendLocalChanges();
    void queueChange(const LocalChange &change);
    void awaitPairing(qint64 id, const TmeuPhotosData &contact, const std::optional<QString> &localId);
    static QString pairingKey(const QString &name, const QString &mobile);
    std::optional<qint64> pairWithLocal(const ContactCard &card);
    QString localIdOf(qint64 contact);
    void unpair(const QString &localId);
    void queueUnpairedAsNew();
    void handleItemStatus(const QString &command, const QString &localId, const QString &code);
    // Adds to the message the local changes still waiting, as many as its size allows; true
    // when some are left for the next message.
    bool addWaitingChanges();
    void HandleServerCommand(const QDomElement &command);
    QString ApplyServerItem(const QDomElement &command);
    QString ApplyServerDelete(const QDomElement &command);
    void handleAnswer();

    void showGroupOfSession();
    void buildUidIndex();
    std::optional<qint64> contactByUid(const QString &uid) const;
    bool findMembershipRow(qint64 contact);
    int messageLimit() const;
    void report(const QString &key, const QString &tail = {});
    void showProgress();
    void keepLocalIdsFresh();
    void rememberServerCard(const QString &itemKey, const ServerCardParts &parts, qint64 contact);
    ServerCardParts serverPartsFor(const QString &itemKey, const QString &contactName);
    bool changedSinceLastSync(const TmeuPhotosData &contact, const QString &itemKey);

    SyncSession &m_session;
    ChangeStore &m_store;
    ContactStore &m_contacts;
    SyncMessages m_messages;
    Hooks m_hooks;

    bool m_syncRunning = false;
    int m_itemsSent = 0;
    int m_itemsReceived = 0;
    bool m_slowSync = false;
    bool m_nothingApplied = false;
    QString m_sentAnchor;
    QString m_lastSentAnchor;
    QString m_unfinishedKey;
    QString m_lastSyncTime;
    QDateTime m_lastSyncMoment;
    QDateTime m_changesTakenAt;
    QList<LocalChange> m_waiting;
    QHash<QString, LocalChange> m_sentChanges; // by local id
    QSet<QString> m_editedHere; // local ids of contacts edited here since the last good session
    // A slow sync's local contacts that no server card stood for yet, and their indexes.
    QSet<qint64> m_unpaired;
    QMultiHash<QString, qint64> m_unpairedByCard; // pairing key -> contact
    QMultiHash<QString, qint64> m_unpairedByName; // folded name -> contact
    bool m_editsToResend = false;
    bool m_followUp = false;
    qsizetype m_nextWaiting = 0;
    QHash<QString, qint64> m_contactOfUid;
    std::function<void(ListState &)> m_savedStateProvider; // the list's own, while the session sets the scope
    bool m_listScopeSet = false;
};
