/*
 * Turns a DeliveryReport into the user's text. The text gives success, partial success with the
 * refused addresses, or an error line followed by the reason for the outcome. List entries are
 * laid out one per indented line.
 */
#include "delivery_report.h"

#include "translator.h"

namespace {

QString lines(const QStringList &entries)
{
    // For example, {"a", "b"} becomes "\n  a\n  b".
    return QStringLiteral("\n  ") + entries.join(QStringLiteral("\n  "));
}

QString failureReason(const DeliveryReport &report)
{
    switch (report.outcome) {
    case DeliveryReport::Outcome::NoSender:
        return Translate("Your user name gives no sender address: sign in to the service again.");
    case DeliveryReport::Outcome::LookupFailed:
        return Translate("The mail servers of %1 could not be looked up: the name server did not answer.")
            .arg(report.domain);
    case DeliveryReport::Outcome::NoServers:
        return Translate("No mail server takes mail for %1.").arg(report.domain);
    case DeliveryReport::Outcome::Cancelled:
        return Translate(report.maybeSent
                ? "Sending was cancelled while the message was going out to the mail "
                  "server: it may have arrived."
                : "Sending was cancelled.");
    // Covers NotTaken. Sent never gets here, because text() asks for a reason only when nothing
    // was sent.
    default:
        // Refused entries on a failed delivery come from an exchanger that took no recipient at
        // all.
        if (!report.refused.isEmpty())
            return Translate("The mail server refused every recipient:") + lines(report.refused);
        return Translate("No mail server of %1 took the message:").arg(report.domain)
            + lines(report.attempts);
    }
}

}

QString DeliveryReport::text() const
{
    // Three cases: sent to all, sent with some addresses refused, or not sent with the reason from
    // failureReason.
    if (sent() && refused.isEmpty())
        return Translate("Success: message was sent.");
    if (sent())
        return Translate("The message was sent, but the mail server refused these recipients:")
            + lines(refused);
    return Translate("ERROR: message was not sent.") + u'\n' + failureReason(*this);
}
