/*
 * Reads the service settings through AppSettings. The base and web addresses fall back to the
 * local demo address. The CA file path is resolved against the program folder when relative and
 * dropped when the file is missing. The mail domains come back as a two-entry list with their own
 * defaults.
 */
#include "service_settings.h"

#include "app_folder.h"
#include "app_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {
QString demoAddress()
{
    return QStringLiteral("https://127.0.0.1:%1").arg(ServiceSettings::defaultDemoPort);
}
}

QString ServiceSettings::baseUrl()
{
    return AppSettings::text(QStringLiteral("ServiceBaseUrl"), demoAddress());
}

bool ServiceSettings::plainHttpAllowed()
{
    // Only the exact value 1 allows http; any other value, or none, keeps it refused.
    return AppSettings::integer(QStringLiteral("AllowPlainHttp")) == 1;
}

bool ServiceSettings::addressAllowed(const QString &url)
{
    const QString scheme = QUrl(url).scheme().toLower();
    return scheme == u"https" || (scheme == u"http" && plainHttpAllowed());
}

QString ServiceSettings::webUrl()
{
    return AppSettings::text(QStringLiteral("ServiceWebUrl"), demoAddress());
}

QString ServiceSettings::extraCaFile()
{
    const QString setting = AppSettings::text(
        QStringLiteral("ExtraCaFile"), QStringLiteral("demo-service-data/certificate.pem"));
    // An empty setting means there is no extra certificate file, and no path is built.
    if (setting.isEmpty())
        return {};
    const QString path = QDir::isAbsolutePath(setting) ? setting : AppFolder::filePath(setting);
    return QFileInfo::exists(path) ? path : QString();
}

QString ServiceSettings::tlsPassPhrase()
{
    return AppSettings::text(QStringLiteral("TlsPassPhrase"));
}

QStringList ServiceSettings::mailDomains()
{
    return { AppSettings::text(QStringLiteral("MailDomain1"), QStringLiteral("sendalix.com")),
        AppSettings::text(QStringLiteral("MailDomain2"), QStringLiteral("sendalix.net")) };
}
