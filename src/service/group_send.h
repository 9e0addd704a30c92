#pragma once

#include "group_send_journal.h"
#include "service_client.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class ProgressDisplay;

// One text message sent to every contact of a list, one request after another through the
// same "SEND SMS" operation as a single message, each at the contact's own prefix and number.
class GroupSend {
public:
    struct Contact {
        QString name;
        QString prefix;
        QString number;
    };
    struct Account {
        QString user;
        QString password;
        QString senderNumber;
    };
    enum class Status { Sent, Failed, NotSent, Unknown };
    struct Outcome {
        Contact contact;
        Status status = Status::NotSent;
        QString answer; // the service's answer, translated, or why nothing was sent
    };
    // What the service asked for one message to one prefix.
    struct PrefixCost {
        QString prefix;
        int recipients = 0;
        std::optional<double> price; // per SMS, in `unit`
        QString unit;
        QString answer; // the service's answer as shown to the user
    };

    // The reply word of a message the service accepted.
    static inline const QString acceptedWord = QStringLiteral("Message sent");

    GroupSend(ServiceClient &client, Account account, QString text);

    // Contacts with a number are the recipients; the others are skipped.
    void setContacts(const QList<Contact> &contacts);
    // The run goes on where an interrupted one stopped: only its recipients not yet sent are
    // sent to; the report covers them all.
    void resume(const GroupSendJournal::Run &interrupted);
    // What an interrupted run did: how many went, failed, may have gone and are left.
    static QString interruptionText(const GroupSendJournal::Run &interrupted);
    // Where the run writes each recipient's outcome as it happens; none when empty.
    void setJournalPath(const QString &path) { m_journalPath = path; }
    const QList<Contact> &recipients() const { return m_recipients; }
    const QList<Contact> &skipped() const { return m_skipped; }

    // Asks "SMS COST" once for each distinct prefix of the recipients (as a signed-in user).
    // False when a request failed; the costs asked so far stay.
    bool askCosts();
    const QList<PrefixCost> &costs() const { return m_costs; }

    // The question put before sending: recipients, skipped contacts, SMS per message and, when
    // costs were asked, the total cost.
    QString confirmationText() const;
    static QString confirmationText(
        int recipients, int skipped, int smsPerMessage, const QList<PrefixCost> &costs);

    // Sends to each recipient in turn, showing the count in the progress window; stops after
    // the message in flight when the window is cancelled, and at a failed connection (the client
    // has said so). A refused recipient does not stop the rest. False, sending nothing, when
    // the journal cannot be written.
    bool run(ProgressDisplay &progress);
    // The report is kept: the journal of the run is no longer needed.
    void removeJournal() const;
    const QList<Outcome> &outcomes() const { return m_outcomes; }
    int count(Status status) const;

    // The report of the run, one line per recipient; appended to the log file as it stands.
    QString reportText() const;
    static QString reportText(const QDateTime &startedAt, const QString &text, const QList<Outcome> &outcomes,
        const QList<Contact> &skipped);
    bool appendReportTo(const QString &logPath) const;

private:
    ServiceClient::Result send(const Contact &contact);
    Outcome sendTo(const Contact &contact, QString *stopReason);

    ServiceClient &m_client;
    Account m_account;
    QString m_text;
    QList<Contact> m_recipients;
    QList<Contact> m_skipped;
    QList<PrefixCost> m_costs;
    QList<Outcome> m_outcomes;
    QList<Outcome> m_earlier; // of a resumed run, by recipient; NotSent for those still to send
    QDateTime m_startedAt;
    QString m_journalPath;
};
