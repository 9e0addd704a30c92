#pragma once

#include "account_store.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

// What the demo service does with one posted form; independent of the HTTP server.
class DemoService {
public:
    struct Reply {
        int status = 200;
        QString text; // the page, or the reason of a refusal
    };

    static constexpr int maxQueuedEvents = 200;

    DemoService(const QString &dataFolder, std::chrono::milliseconds pollWait);

    AccountStore &accounts() { return m_accounts; }
    Reply handle(const QByteArray &body);
    // Wakes every waiting poll; later polls answer at once.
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
    };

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
    Reply realtime(const Fields &f);

    bool signedIn(const Fields &f) const;
    void push(const QString &user, const QString &m, const QString &m2);
    bool appendToOutbox(const Fields &f);
    // The other party of an accepted call the user takes part in; empty when there is none.
    QString otherParty(const QString &callId, const QString &user);

    QString m_folder;
    std::chrono::milliseconds m_pollWait;
    AccountStore m_accounts;
    std::mutex m_outboxLock;
    std::mutex m_eventLock;
    std::condition_variable m_eventArrived;
    bool m_stopping = false;
    QHash<QString, std::deque<Event>> m_events;
    QHash<QString, Call> m_calls;
};
