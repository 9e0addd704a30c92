#pragma once

#include <QString>

// The three quoted values of a service reply; each empty when absent.
struct ServiceReply {
    QString m;
    QString m2;
    QString s;
};

// Reads m="...", then m2="..." after it, then s="..." after that. A key standing before an
// earlier-found one is not seen; a value without its closing quote is empty.
ServiceReply ParseServiceReply(const QString &text);
