#pragma once

#include "delivery_progress.h"
#include "delivery_report.h"
#include "mail_message.h"
#include "mx_lookup.h"

#include <chrono>

// Direct delivery: the mail exchangers of the sender's own domain take the message and forward
// it to every recipient. Blocks the calling thread; meant for a worker thread.
class MailDelivery {
public:
    struct Config {
        MxLookup::Server nameServer;
        int smtpPort = 25;
        std::chrono::milliseconds lookupDeadline { 30000 };
        // Per exchanger; a large message gets its upload time on a slow line on top.
        std::chrono::milliseconds smtpDeadline { 60000 };
    };

    // The settings in SendalixService.ini.
    static Config fromSettings();

    explicit MailDelivery(Config config);

    // Tries each candidate once, most preferred first, until one takes the message or a cancel
    // is requested.
    DeliveryReport deliver(
        const MailMessage &message, qint64 attachmentBytes, DeliveryProgress &progress) const;

private:
    Config m_config;
};
