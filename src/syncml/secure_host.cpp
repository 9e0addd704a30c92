#include "secure_host.h"

namespace SecureHost {

bool IsSecure(const QString &host)
{
    return host.trimmed().toLower().startsWith(QStringLiteral("https"));
}

QString WithScheme(const QString &host, bool secure)
{
    QString text = host;
    if (!text.trimmed().toLower().startsWith(QStringLiteral("http")))
        text.prepend(QStringLiteral("http://"));
    if (secure)
        text.replace(QStringLiteral("http://"), QStringLiteral("https://"));
    else
        text.replace(QStringLiteral("https://"), QStringLiteral("http://"));
    return text;
}

}
