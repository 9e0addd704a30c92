#pragma once

#include "mail_delivery.h"

// Runs the delivery on a worker thread while this thread keeps its events flowing: the progress
// window shows how much has been sent and its Cancel stops the transfer. Shows the progress
// window before and closes it after. The failure text, empty on success.
QString DeliverWithProgress(const MailDelivery &delivery, const MailMessage &message, qint64 attachmentBytes);
