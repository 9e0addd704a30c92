#include "mail_delivery.h"

#include "mail_settings.h"
#include "smtp_sender.h"
#include "upload_estimate.h"

#include <QDateTime>

const QString MailDelivery::lookupFailed = QStringLiteral("No Sucess");
const QString MailDelivery::noServers = QStringLiteral("NO SERVERS");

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

QString MailDelivery::deliver(
    const MailMessage &message, qint64 attachmentBytes, DeliveryProgress &progress) const
{
    if (message.sender.isEmpty() || !IsUsableAddress(message.sender))
        return lookupFailed;
    const MxLookup lookup(m_config.nameServer, m_config.lookupDeadline, &progress.cancel);
    const std::optional<QStringList> candidates = lookup.candidates(MailDomainOf(message.sender));
    if (!candidates)
        return lookupFailed;
    if (candidates->isEmpty())
        return noServers;

    const auto deadline
        = m_config.smtpDeadline + std::chrono::seconds(UploadSeconds(attachmentBytes, UploadSpeed::Modem56k));
    const SmtpSender sender(deadline, progress);
    const QDateTime date = QDateTime::currentDateTime();
    for (const QString &candidate : *candidates) {
        if (progress.cancel)
            break;
        SmtpSender::Target target { candidate, m_config.smtpPort, {} };
        // An exchanger's name is resolved where its record came from.
        if (!MxLookup::isAddress(candidate)) {
            const std::optional<QStringList> addresses = lookup.addresses(candidate);
            if (addresses && !addresses->isEmpty())
                target.address = addresses->first();
        }
        if (sender.send(target, message, date).isEmpty())
            return {};
    }
    return QStringLiteral("SENT TO SERVER FAILED of ") + message.sender;
}
