#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// What a group send has done so far, written to disk as it happens so that a crash, a kill or a
// power cut loses no recipient's outcome. Each record is one line appended and flushed to the
// disk before the program goes on: the run's message and recipients first, then, for each
// recipient, an "about to send" mark before the request and its outcome after it. A recipient
// whose mark has no outcome may have been sent: it is never sent again by itself.
class GroupSendJournal {
public:
    enum class State { NotYetSent, Sent, Failed, Unknown };
    struct Recipient {
        QString name;
        QString prefix;
        QString number;
        State state = State::NotYetSent;
        QString answer; // the service's answer as shown, or why the outcome is unknown
    };
    // A run read back from its journal.
    struct Run {
        QDateTime startedAt;
        QString user;
        QString senderNumber;
        QString text;
        QList<Recipient> recipients;
        int count(State state) const;
    };

    explicit GroupSendJournal(QString path);
    ~GroupSendJournal();
    GroupSendJournal(const GroupSendJournal &) = delete;
    GroupSendJournal &operator=(const GroupSendJournal &) = delete;

    // A new journal for a run, replacing any other; false when it cannot be written.
    bool begin(const Run &run);
    // Goes on with the journal of an interrupted run.
    bool reopen();
    bool markAttempt(int index);
    bool markOutcome(int index, State state, const QString &answer);
    // The run ended and its report is kept elsewhere: the journal goes.
    void remove();

    // The run the journal holds; nothing when there is none or it cannot be read.
    static std::optional<Run> read(const QString &path);

private:
    bool append(const QStringList &fields);

    QString m_path;
    int m_handle = -1;
};
