#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What a server's card holds besides a contact's name and mobile, sent back with them so that
// the server keeps it: it pairs cards by structured name when a session turns slow, and it
// replaces every number of a card with the numbers it is sent.
struct ServerCardParts {
    std::optional<QString> structuredName; // N as written, escapes kept; none: N from the name
    QStringList otherNumbers; // whole TEL lines, "TEL;HOME:211"
};

// What the change store keeps of a contact that came from the server.
struct ServerCardRecord {
    ServerCardParts parts;
    QString appliedAt; // the contact's modification time once the server's card was applied
    QString contactName; // the name the parts go with

    QString encode() const;
    static std::optional<ServerCardRecord> decode(const QString &text);
};
