#pragma once

#include "delivery_progress.h"
#include "mail_message.h"

#include <QDateTime>
#include <QString>
#include <chrono>

// Sends one message to one mail exchanger over SMTP, without authentication, with a deadline
// for the whole exchange. The progress callback reports the bytes sent and stops the transfer
// when a cancel is requested.
class SmtpSender {
public:
    struct Target {
        QString host;
        int port = 25;
        QString address; // where to connect when known (the host's IPv4 address)
    };

    SmtpSender(std::chrono::milliseconds deadline, DeliveryProgress &progress);

    // Empty on success; else the reason the exchanger did not take the message.
    QString send(const Target &target, const MailMessage &message, const QDateTime &date) const;

private:
    std::chrono::milliseconds m_deadline;
    DeliveryProgress &m_progress;
};
