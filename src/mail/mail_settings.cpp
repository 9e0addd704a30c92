/*
 * Reads the direct delivery's settings, with ports 53 and 25 when unset; the mail domain is the
 * first of the service's mail domains.
 */
#include "mail_settings.h"

#include "app_settings.h"
#include "service_settings.h"

QString MailSettings::nameServer()
{
    return AppSettings::text(QStringLiteral("MailNameServer"));
}

int MailSettings::nameServerPort()
{
    return AppSettings::integer(QStringLiteral("MailNameServerPort"), 53);
}

int MailSettings::smtpPort()
{
    return AppSettings::integer(QStringLiteral("MailSmtpPort"), 25);
}

QString MailSettings::mailDomain()
{
    return ServiceSettings::mailDomains().first();
}
