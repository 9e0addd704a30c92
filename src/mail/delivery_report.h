#pragma once

#include <QString>
#include <QStringList>

// What became of one direct delivery, with what the user needs to know about a failure.
struct DeliveryReport {
    enum class Outcome { Sent, NoSender, LookupFailed, NoServers, NotTaken, Cancelled };

    Outcome outcome = Outcome::NotTaken;
    QString domain; // whose mail exchangers were asked
    QStringList attempts; // "exchanger: why it did not take the message", in the order tried
    QStringList refused; // "address: reply" for each recipient refused while the others got it
    bool maybeSent = false; // cancelled while the message was going out to the exchanger

    bool sent() const { return outcome == Outcome::Sent; }
    // The message for the user, in the interface language: what happened, and for whom.
    QString text() const;
};
