#pragma once

#include <QString>

// The settings the program keeps beside its executable in SendalixService.ini (INI format):
// service addresses, mail domains, name server, ports for tests, the developer-mode marker and
// the like. Each subsystem names its own keys and defaults where it uses them.
class AppSettings
{
public:
    static constexpr const char *fileName = "SendalixService.ini";

    static QString text(const QString &key, const QString &defaultValue = {});
    static int integer(const QString &key, int defaultValue = 0);
    static void setText(const QString &key, const QString &value);
};
