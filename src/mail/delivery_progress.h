#pragma once

#include <QtGlobal>
#include <atomic>

// Shared between the delivering thread and the window's thread: what has been sent of the
// current attempt and whether the user asked to stop.
struct DeliveryProgress {
    std::atomic<qint64> sent { 0 };
    std::atomic<qint64> total { 0 }; // 0 while the transfer's size is not known
    std::atomic<bool> cancel { false };

    // 0 to 100; without a known size, estimated from the attachments' size.
    int percent(qint64 attachmentBytes) const;
};
