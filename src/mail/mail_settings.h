#pragma once

#include <QString>

// The direct delivery's settings in SendalixService.ini.
class MailSettings {
public:
    // The name server asked for mail exchangers (an IP address); empty means the system's resolver.
    static QString nameServer();
    static int nameServerPort();
    // The port mail exchangers listen on; tests move it off 25.
    static int smtpPort();
    // The service's mail domain, appended to a user name that holds no "@".
    static QString mailDomain();
};
