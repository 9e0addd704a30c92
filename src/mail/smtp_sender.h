#pragma once

#include "delivery_progress.h"
#include "mail_message.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>

// Sends one message to one mail exchanger over SMTP, without authentication, with a deadline
// for the whole exchange. The progress callback reports the bytes sent; a cancel shuts the
// connection down, so it ends the exchange in whatever phase it is.
class SmtpSender {
public:
    struct Target {
        QString host;
        int port = 25;
        QString address; // where to connect when known (the host's IPv4 address)
    };

    enum class Failure { None, Unreachable, NoAnswer, Refused, Broken, Cancelled, Other };

    struct Outcome {
        Failure failure = Failure::None;
        QString reason; // the exchanger's or the transfer's own words
        QStringList refused; // "address: reply" for each recipient the exchanger refused
        bool messageGoingOut = false; // the exchanger had asked for the message's content
        bool sent() const { return failure == Failure::None; }
    };

    SmtpSender(std::chrono::milliseconds deadline, DeliveryProgress &progress);

    // A message with some recipients refused still goes to the others; the outcome names them.
    Outcome send(const Target &target, const MailMessage &message, const QDateTime &date) const;

private:
    std::chrono::milliseconds m_deadline;
    DeliveryProgress &m_progress;
};
