/*
 * Sends one text to a list of contacts with one "SEND SMS" request each and reports the outcome.
 * setContacts splits the list into recipients and skipped contacts. askCosts asks the service once
 * per distinct prefix for a price, and confirmationText sums those prices for the user to approve.
 * run sends in list order and, when a journal path is set, writes each attempt and outcome. An
 * interrupted run can then be described by interruptionText and continued through resume and then
 * run. reportText and appendReportTo give the result as text.
 */
#include "group_send.h"

#include "clock.h"
#include "progress_display.h"
#include "service_reply.h"
#include "sms_length.h"
#include "translator.h"
#include "win1252.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

namespace {

// Field 4 carries this value in every cost and send request.
const QString html = QStringLiteral("HTML");

QString tr(const char *text)
{
    return Translate(QString::fromUtf8(text));
}

// The reply's two parts are translated separately and joined by a space.
QString shownReply(const QString &body)
{
    const ServiceReply reply = ParseServiceReply(body);
    return Translate(reply.m) + u' ' + Translate(reply.m2);
}

// "5 euro cents per message to Portugal (+351)": the price and its unit, when the service
// answered with a price.
std::optional<std::pair<double, QString>> priceIn(const QString &detail)
{
    // From "5 euro cents per message to ..." this captures 5 and "euro cents"; "0,5" is read as
    // 0.5. A detail that does not start with a number gives no price.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d+(?:[.,]\\d+)?)\\s+(.+?)\\s+per\\s"));
    const QRegularExpressionMatch match = pattern.match(detail);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double price = match.captured(1).replace(u',', u'.').toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return std::pair { price, match.captured(2) };
}

QString numberText(double value)
{
    // Whole values have no decimals and others have two: 30 gives "30", 12.5 gives "12.50".
    return QString::number(value, 'f', value == qRound64(value) ? 0 : 2);
}

QString contactText(const GroupSend::Contact &contact)
{
    // The prefix and number are trimmed, but the name is used as given.
    return contact.name + QStringLiteral(" +") + contact.prefix.trimmed() + u' ' + contact.number.trimmed();
}

}

GroupSend::GroupSend(ServiceClient &client, Account account, QString text)
    : m_client(client)
    , m_account(std::move(account))
    , m_text(std::move(text))
{
}

void GroupSend::setContacts(const QList<Contact> &contacts)
{
    m_recipients.clear();
    m_skipped.clear();
    // A contact whose number is empty after trimming is skipped; both lists keep the input order.
    for (const Contact &contact : contacts)
        (contact.number.trimmed().isEmpty() ? m_skipped : m_recipients).append(contact);
}

bool GroupSend::askCosts()
{
    m_costs.clear();
    for (const Contact &contact : std::as_const(m_recipients)) {
        const QString prefix = contact.prefix.trimmed();
        // There is one entry per distinct trimmed prefix, in order of first appearance, with its
        // recipient count. Prefixes 351, 351 and 44 give two entries with counts 2 and 1.
        auto known = std::find_if(
            m_costs.begin(), m_costs.end(), [&](const PrefixCost &c) { return c.prefix == prefix; });
        if (known == m_costs.end()) {
            m_costs.append({ prefix, 0, std::nullopt, QString(), QString() });
            known = m_costs.end() - 1;
        }
        ++known->recipients;
    }
    for (PrefixCost &cost : m_costs) {
        const ServiceClient::Result result = m_client.SendServiceRequest(QStringLiteral("SMS COST"),
            { { 2, m_account.user }, { 3, m_account.password }, { 4, html }, { 6, cost.prefix } });
        // The first failed request returns false; prefixes after it keep no answer and no price.
        if (!result.ok)
            return false;
        cost.answer = shownReply(result.body);
        // If the reply's second part holds no price, the price stays empty and confirmationText
        // lists the prefix as unknown.
        if (const auto price = priceIn(ParseServiceReply(result.body).m2)) {
            cost.price = price->first;
            cost.unit = price->second;
        }
    }
    return true;
}

QString GroupSend::confirmationText() const
{
    // Parts are at least 1, so even an empty text counts as one SMS per recipient.
    return confirmationText(
        int(m_recipients.size()), int(m_skipped.size()), qMax(1, SmsLength::of(m_text).parts), m_costs);
}

QString GroupSend::confirmationText(int recipients, int skipped, int parts, const QList<PrefixCost> &costs)
{
    QStringList lines;
    lines << tr("Send this message to") + u' ' + QString::number(recipients) + u' '
            + tr("contacts of the list?");
    if (skipped > 0)
        lines << QString::number(skipped) + u' ' + tr("contacts without a number are skipped.");
    if (parts > 1)
        lines << tr("Each message takes") + u' ' + QString::number(parts) + u' ' + tr("SMS.");
    if (costs.isEmpty())
        return lines.join(u'\n');
    double total = 0;
    QString unit;
    QStringList unknown;
    for (const PrefixCost &cost : costs) {
        // Only prices in the unit of the first priced prefix are summed; a price in another unit
        // joins the unknown lines. Two recipients at 5 and three at 8 with 2 parts give 5·2·2 +
        // 8·3·2 = 68.
        if (cost.price && (unit.isEmpty() || unit == cost.unit)) {
            total += *cost.price * cost.recipients * parts;
            unit = cost.unit;
        } else {
            // The service's price list lacking a prefix says nothing of whether sending there works.
            unknown << tr("No price known for") + QStringLiteral(" +") + cost.prefix + QStringLiteral(" (")
                    + QString::number(cost.recipients) + u' ' + tr("contacts") + QStringLiteral("). ")
                    + tr("Their messages are sent all the same.");
        }
    }
    // The total line appears only if some price was summed, with "and more" when other prefixes
    // have no price.
    if (!unit.isEmpty())
        lines << tr("Total cost:") + u' ' + numberText(total) + u' ' + Translate(unit)
                + (unknown.isEmpty() ? QString() : u' ' + tr("and more"));
    lines << unknown;
    return lines.join(u'\n');
}

ServiceClient::Result GroupSend::send(const Contact &contact)
{
    return m_client.SendServiceRequest(QStringLiteral("SEND SMS"),
        { { 2, m_account.user }, { 3, m_account.password }, { 4, html }, { 5, m_account.senderNumber },
            { 6, contact.prefix }, { 7, contact.number }, { 8, m_text } });
}

GroupSend::Outcome GroupSend::sendTo(const Contact &contact, QString *stopReason)
{
    const ServiceClient::Result result = send(contact);
    // A request that may have reached the service becomes Unknown, not Failed. Like a failed
    // connection, it sets stopReason so the rest of the run is not sent. A reply the service
    // rejects is Failed but does not stop the run.
    if (result.maybeDelivered) {
        *stopReason = tr("Stopped after a failed connection.");
        return { contact, Status::Unknown, Translate(ServiceClient::maybeSentMessage) };
    }
    if (!result.ok) {
        *stopReason = tr("Stopped after a failed connection.");
        return { contact, Status::Failed, Translate(ServiceClient::failureMessage(result, QString())) };
    }
    // Only a first reply part exactly equal to acceptedWord counts as sent.
    const bool accepted = ParseServiceReply(result.body).m == acceptedWord;
    return { contact, accepted ? Status::Sent : Status::Failed, shownReply(result.body) };
}

bool GroupSend::run(ProgressDisplay &progress)
{
    // A run counts as resumed when resume filled m_earlier, and it then keeps the start time from
    // the journal.
    const bool resumed = !m_earlier.isEmpty();
    if (!resumed)
        m_startedAt = Now();
    m_outcomes.clear();
    GroupSendJournal journal(m_journalPath);
    // With an empty path nothing is written, and each journal call below is guarded by the same
    // check.
    if (!m_journalPath.isEmpty()) {
        GroupSendJournal::Run started { m_startedAt, m_account.user, m_account.senderNumber, m_text, {} };
        for (const Contact &c : std::as_const(m_recipients))
            started.recipients.append({ c.name, c.prefix, c.number, GroupSendJournal::State::NotYetSent, {} });
        // A new run writes every recipient as not yet sent, while a resumed run reopens the file
        // already there. Failing either returns false before any message goes out.
        if (!(resumed ? journal.reopen() : journal.begin(started)))
            return false;
    }
    const auto journalState = [](Status status) {
        return status == Status::Sent ? GroupSendJournal::State::Sent
            : status == Status::Failed ? GroupSendJournal::State::Failed
                                       : GroupSendJournal::State::Unknown;
    };
    const int total = int(m_recipients.size());
    progress.setCancelVisible(true);
    progress.setCaption(tr("Sending SMS") + QStringLiteral(" 0 / ") + QString::number(total));
    progress.show();
    QString stopReason;
    for (int i = 0; i < total; ++i) {
        const Contact &contact = m_recipients.at(i);
        // Recipients already settled are copied as they were, including those perhaps sent; only
        // NotSent ones are tried again. The indexes match because resume builds both lists in one
        // loop.
        if (resumed && m_earlier.at(i).status != Status::NotSent) {
            m_outcomes.append(m_earlier.at(i));
            continue;
        }
        // Marked before the request: a crash while it is out leaves the outcome unknown, never
        // "not yet sent".
        if (stopReason.isEmpty() && !m_journalPath.isEmpty() && !journal.markAttempt(i))
            stopReason = tr("Stopped: the progress of the send could not be written to disk.");
        // Once a stop reason exists, every remaining recipient becomes NotSent with that reason,
        // so m_outcomes still has one entry per recipient.
        if (!stopReason.isEmpty()) {
            m_outcomes.append({ contact, Status::NotSent, stopReason });
            continue;
        }
        m_outcomes.append(sendTo(contact, &stopReason));
        if (!m_journalPath.isEmpty())
            journal.markOutcome(i, journalState(m_outcomes.last().status), m_outcomes.last().answer);
        // The caption counts messages sent so far, not attempts.
        progress.setCaption(tr("Sending SMS") + u' ' + QString::number(count(Status::Sent))
            + QStringLiteral(" / ") + QString::number(total));
        // The 64-bit product keeps large lists from overflowing: the 3rd of 8 gives 300 / 8 = 37.
        // An empty list never enters the loop, so total is never a divisor of zero.
        progress.setPosition(int((i + 1) * 100LL / total));
        // Clicks held back while the request ran (Cancel among them) arrive here.
        QCoreApplication::processEvents();
        if (stopReason.isEmpty() && progress.cancelled())
            stopReason = tr("Canceled by the user");
    }
    progress.close();
    // Stops and cancels also return true; the outcomes tell what happened.
    return true;
}

void GroupSend::removeJournal() const
{
    // There is nothing to remove when no journal path was set.
    if (!m_journalPath.isEmpty())
        GroupSendJournal(m_journalPath).remove();
}

QString GroupSend::interruptionText(const GroupSendJournal::Run &interrupted)
{
    using State = GroupSendJournal::State;
    const auto line = [&](const char *label, State state) {
        return tr(label) + u' ' + QString::number(interrupted.count(state));
    };
    // The message's line breaks are shown as " / " so it stays on one line.
    return QStringList { tr("A group SMS was interrupted."), line("Messages sent:", State::Sent),
        line("Messages failed:", State::Failed), line("Messages perhaps sent:", State::Unknown),
        line("Messages not sent:", State::NotYetSent),
        tr("Message:") + u' ' + QString(interrupted.text).replace(QStringLiteral("\r\n"), QStringLiteral(" / ")) }
        .join(u'\n');
}

void GroupSend::resume(const GroupSendJournal::Run &interrupted)
{
    m_startedAt = interrupted.startedAt;
    m_recipients.clear();
    m_skipped.clear();
    m_earlier.clear();
    // The journal's recipients become the new recipient list, and the skipped list stays empty.
    for (const GroupSendJournal::Recipient &r : interrupted.recipients) {
        const Contact contact { r.name, r.prefix, r.number };
        m_recipients.append(contact);
        switch (r.state) {
        case GroupSendJournal::State::Sent:
            m_earlier.append({ contact, Status::Sent, r.answer });
            break;
        case GroupSendJournal::State::Failed:
            m_earlier.append({ contact, Status::Failed, r.answer });
            break;
        case GroupSendJournal::State::Unknown:
            m_earlier.append({ contact, Status::Unknown,
                r.answer.isEmpty() ? Translate(ServiceClient::maybeSentMessage) : r.answer });
            break;
        case GroupSendJournal::State::NotYetSent:
            // Entries never attempted become NotSent. This keeps m_earlier non-empty, so the next
            // run treats itself as resumed.
            m_earlier.append({ contact, Status::NotSent, tr("Interrupted") });
            break;
        }
    }
    // Copying m_earlier lets reportText and count describe the interrupted state before run is
    // called again.
    m_outcomes = m_earlier;
}

int GroupSend::count(Status status) const
{
    return int(std::count_if(
        m_outcomes.cbegin(), m_outcomes.cend(), [&](const Outcome &o) { return o.status == status; }));
}

QString GroupSend::reportText() const
{
    return reportText(m_startedAt, m_text, m_outcomes, m_skipped);
}

QString GroupSend::reportText(const QDateTime &startedAt, const QString &text, const QList<Outcome> &outcomes,
    const QList<Contact> &skipped)
{
    const auto count = [&](Status status) {
        return QString::number(std::count_if(
            outcomes.cbegin(), outcomes.cend(), [&](const Outcome &o) { return o.status == status; }));
    };
    QStringList lines;
    // The perhaps-sent count appears only when it is not zero.
    lines << startedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u' ' + tr("Group SMS")
            + QStringLiteral(". ") + tr("Messages sent:") + u' ' + count(Status::Sent) + QStringLiteral(". ")
            + tr("Messages failed:") + u' ' + count(Status::Failed) + QStringLiteral(". ")
            + tr("Messages not sent:") + u' ' + count(Status::NotSent) + QStringLiteral(". ")
            + (count(Status::Unknown) == u"0"
                    ? QString()
                    : tr("Messages perhaps sent:") + u' ' + count(Status::Unknown) + QStringLiteral(". "))
            + tr("Contacts without a number:") + u' ' + QString::number(skipped.size()) + u'.';
    lines << tr("Message:") + u' ' + QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    const struct {
        Status status;
        const char *label;
    } groups[]
        = { { Status::Unknown, "Perhaps sent:" }, { Status::Failed, "Failed:" }, { Status::NotSent, "Not sent:" },
              { Status::Sent, "Sent:" } };
    for (const auto &group : groups) {
        for (const Outcome &outcome : outcomes) {
            if (outcome.status == group.status)
                lines << tr(group.label) + u' ' + contactText(outcome.contact) + QStringLiteral(" - ")
                        + outcome.answer;
        }
    }
    for (const Contact &contact : skipped)
        lines << tr("Skipped without a number:") + u' ' + contact.name;
    return lines.join(u'\n');
}

bool GroupSend::appendReportTo(const QString &logPath) const
{
    QFile log(logPath);
    // Each report is added at the end of the log, and a log that cannot be opened returns false.
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes
        = Win1252::encode(reportText().replace(u'\n', QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n"));
    // The result is true only when every encoded byte was written.
    return log.write(bytes) == bytes.size();
}
