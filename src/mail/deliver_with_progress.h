#pragma once

#include "mail_delivery.h"

#include <optional>

// Runs the delivery on a worker thread while this thread keeps its events flowing: the progress
// window shows how much has been sent and its Cancel stops the transfer. Shows the progress
// window before and closes it after. Nothing when the program was told to end meanwhile: the
// delivery is then cancelled, and this returns once the worker has stopped.
std::optional<DeliveryReport> DeliverWithProgress(
    const MailDelivery &delivery, const MailMessage &message, qint64 attachmentBytes);
