#pragma once

#include <QString>
#include <QStringList>

// The service's settings in SendalixService.ini, with their defaults. The defaults point at the
// local demo service, so a first run works without any set-up.
class ServiceSettings {
public:
    static constexpr int defaultDemoPort = 8443;

    // The secure base address; requests go to it + "/dllFunctionAsp.html".
    static QString baseUrl();
    // Plain http:// service addresses send passwords in the clear; only tests on loopback turn
    // this on (AllowPlainHttp=1).
    static bool plainHttpAllowed();
    // Whether requests may go to this address: https, or http where allowed.
    static bool addressAllowed(const QString &url);
    // The public site, opened in the browser only.
    static QString webUrl();
    // Certificates trusted besides the system's roots; a relative path is taken from the
    // program's folder. Empty when the file does not exist.
    static QString extraCaFile();
    // Answer to a private-key pass phrase request of the TLS layer; no default.
    static QString tlsPassPhrase();
    // The two mail domains a new account can choose between.
    static QStringList mailDomains();
};
