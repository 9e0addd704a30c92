#pragma once

#include "account_store.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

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
    ~DemoService();
    DemoService(const DemoService &) = delete;
    DemoService &operator=(const DemoService &) = delete;

    AccountStore &accounts() { return m_accounts; }
    // Every operation. done runs once, on the calling thread when the answer needs no password
    // check, otherwise later on another thread; a poll with nothing to tell waits up to
    // the poll wait for an event. The calling thread never derives a password.
    void handle(const QByteArray &body, Done done);
    // The same, waiting for the answer.
    Reply handle(const QByteArray &body);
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
        Done done;
        std::chrono::steady_clock::time_point until;
    };

    // signedIn: the form's user name and password are an account's.
    Reply answer(const std::optional<Fields> &fields, bool signedIn);
    Reply login(const Fields &f, bool signedIn);
    Reply sendPasswordByMail(const Fields &f, bool signedIn);
    Reply smsCost(const Fields &f, bool signedIn);
    Reply sendSms(const Fields &f, bool signedIn);
    Reply existsSendalix(const Fields &f, bool signedIn);
    Reply createUser(const Fields &f, bool signedIn);
    Reply call(const Fields &f, bool signedIn);
    Reply answerCall(const Fields &f, bool accept);
    Reply callNewText(const Fields &f, bool signedIn);
    Reply hang(const Fields &f, bool signedIn);
    void realtime(const Fields &f, bool signedIn, Done done);
    // Answers the polls whose wait ran out; runs on a thread of its own.
    void endPollsInTime();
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
    QHash<QString, std::deque<Event>> m_events;
    QHash<QString, Poll> m_polls; // at most one waiting poll per user
    QHash<QString, Call> m_calls;
    std::condition_variable m_pollsChanged;
    std::thread m_pollTimer;
};
