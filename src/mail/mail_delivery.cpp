/*
 * Delivers a message directly. It looks up the mail exchangers of the sender's domain, then offers
 * the message to each candidate with one SmtpSender until one takes it. Each candidate's failure
 * is recorded for the report. The shared cancel flag is checked after the lookup, before each
 * attempt and after the loop, so a cancel comes out as Cancelled and not as a failure.
 */
#include "mail_delivery.h"

#include "mail_settings.h"
#include "smtp_sender.h"
#include "translator.h"
#include "upload_estimate.h"

#include <QDateTime>

namespace {

QString failureText(const SmtpSender::Outcome &outcome)
{
    // The three transport failures get fixed words. Any other failure shows the server's own
    // reason.
    switch (outcome.failure) {
    case SmtpSender::Failure::Unreachable:
        return Translate("could not be reached");
    case SmtpSender::Failure::NoAnswer:
        return Translate("did not answer in time");
    case SmtpSender::Failure::Broken:
        return Translate("broke the connection");
    default:
        return outcome.reason;
    }
}

}

// Only the name server and the SMTP port come from the settings. Both deadlines keep their
// defaults.
MailDelivery::Config MailDelivery::fromSettings()
{
    Config config;
    config.nameServer = { MailSettings::nameServer(), MailSettings::nameServerPort() };
    config.smtpPort = MailSettings::smtpPort();
    return config;
}

MailDelivery::MailDelivery(Config config)
    : m_config(std::move(config))
{
}

DeliveryReport MailDelivery::deliver(
    const MailMessage &message, qint64 attachmentBytes, DeliveryProgress &progress) const
{
    DeliveryReport report;
    if (message.sender.isEmpty() || !IsUsableAddress(message.sender)) {
        report.outcome = DeliveryReport::Outcome::NoSender;
        return report;
    }
    report.domain = MailDomainOf(message.sender);
    // The lookup gets the cancel flag itself, so a cancel can end its waits.
    const MxLookup lookup(m_config.nameServer, m_config.lookupDeadline, &progress.cancel);
    const std::optional<QStringList> candidates = lookup.candidates(report.domain);
    // Checked before the result, so a lookup cut short by a cancel is reported as Cancelled and
    // not as LookupFailed.
    if (progress.cancel) {
        report.outcome = DeliveryReport::Outcome::Cancelled;
        return report;
    }
    // No result at all means the lookup failed, while an empty list means the domain names no
    // exchanger.
    if (!candidates) {
        report.outcome = DeliveryReport::Outcome::LookupFailed;
        return report;
    }
    if (candidates->isEmpty()) {
        report.outcome = DeliveryReport::Outcome::NoServers;
        return report;
    }

    // For example, a 60 s base plus the 56k upload time of the attachments. The deadline applies
    // to each candidate, because one sender serves them all.
    const auto deadline
        = m_config.smtpDeadline + std::chrono::seconds(UploadSeconds(attachmentBytes, UploadSpeed::Modem56k));
    const SmtpSender sender(deadline, progress);
    // Every attempt carries the same date.
    const QDateTime date = QDateTime::currentDateTime();
    for (const QString &candidate : *candidates) {
        if (progress.cancel)
            break;
        SmtpSender::Target target { candidate, m_config.smtpPort, {} };
        // An exchanger's name is resolved where its record came from.
        if (!MxLookup::isAddress(candidate)) {
            // If the name cannot be resolved, the target keeps an empty address and only the name
            // is used.
            const std::optional<QStringList> addresses = lookup.addresses(candidate);
            if (addresses && !addresses->isEmpty())
                target.address = addresses->first();
        }
        const SmtpSender::Outcome outcome = sender.send(target, message, date);
        // Overwritten on each attempt, so the report keeps the refusals of the last exchanger
        // tried.
        report.refused = outcome.refused;
        if (outcome.sent()) {
            report.outcome = DeliveryReport::Outcome::Sent;
            return report;
        }
        if (outcome.failure == SmtpSender::Failure::Cancelled) {
            // Tells whether the message was already going out when the cancel came, which the
            // report then warns about.
            report.maybeSent = outcome.messageGoingOut;
            break;
        }
        report.attempts << candidate + QStringLiteral(": ") + failureText(outcome);
    }
    // Both the break at the top of the loop and a cancelled attempt end here as Cancelled.
    // Otherwise every candidate failed and the attempts list says why.
    report.outcome = progress.cancel ? DeliveryReport::Outcome::Cancelled : DeliveryReport::Outcome::NotTaken;
    return report;
}
