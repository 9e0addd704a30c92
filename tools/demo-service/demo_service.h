#pragma once

#include "account_store.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

// What the demo service does with one posted form; independent of the HTTP server.
class DemoService {
public:
    struct Reply {
        int status = 200;
        QString text; // the page, or the reason of a refusal
    };

    using Done = std::function<void(const Reply &)>;

    static constexpr int maxQueuedEvents = 200;
    static constexpr int maxOpenCalls = 10000;
    // A call nobody acts on for this long is forgotten (unanswered, or both parties gone).
    static constexpr std::chrono::minutes callIdleLimit { 30 };

    DemoService(const QString &dataFolder, std::chrono::milliseconds pollWait);

    AccountStore &accounts() { return m_accounts; }
    std::chrono::milliseconds pollWait() const { return m_pollWait; }
    // Every operation. done runs once: before the return, or later from another thread for a
    // poll left waiting, whose id is returned (0 otherwise). The caller ends a waiting poll after
    // pollWait() with endPoll.
    quint64 handle(const QByteArray &body, Done done);
    // The same, waiting up to pollWait() for a poll.
    Reply handle(const QByteArray &body);
    // Answers the poll with "nothing to tell" unless it was answered already.
    void endPoll(quint64 id);
    // Ends every waiting poll; later polls answer at once.
    void shutdown();

    static QString replyPage(const QString &m, const QString &m2, const QString &s = {});

private:
    using Fields = QMap<int, QString>;
    struct Event {
        QString m;
        QString m2;
    };
    struct Call {
        QString caller;
        QString callee;
        bool accepted = false;
        std::chrono::steady_clock::time_point touched;
    };
    struct Poll {
        quint64 id = 0;
        Done done;
    };

    Reply answer(const std::optional<Fields> &fields);
    Reply login(const Fields &f);
    Reply sendPasswordByMail(const Fields &f);
    Reply smsCost(const Fields &f);
    Reply sendSms(const Fields &f);
    Reply existsSendalix(const Fields &f);
    Reply createUser(const Fields &f);
    Reply call(const Fields &f);
    Reply answerCall(const Fields &f, bool accept);
    Reply callNewText(const Fields &f);
    Reply hang(const Fields &f);
    quint64 realtime(const Fields &f, Done done);

    bool signedIn(const Fields &f) const;
    void push(const QString &user, const QString &m, const QString &m2);
    void forgetIdleCallsLocked();
    bool appendToOutbox(const Fields &f);
    // The other party of an accepted call the user takes part in; empty when there is none.
    QString otherParty(const QString &callId, const QString &user);

    QString m_folder;
    std::chrono::milliseconds m_pollWait;
    AccountStore m_accounts;
    std::mutex m_outboxLock;
    std::mutex m_eventLock;
    bool m_stopping = false;
    quint64 m_lastPollId = 0;
    QHash<QString, std::deque<Event>> m_events;
    QHash<QString, Poll> m_polls; // at most one waiting poll per user
    QHash<QString, Call> m_calls;
};
