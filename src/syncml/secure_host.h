#pragma once

#include <QString>

// The optional server's address and its "Secure" box, which follow each other.
namespace SecureHost {

// Whether the address, as typed, asks for a secure connection.
bool IsSecure(const QString &host);
// The address with "http://" in front when it names no scheme, and in the scheme the box asks for.
QString WithScheme(const QString &host, bool secure);

}
