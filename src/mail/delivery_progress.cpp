#include "delivery_progress.h"

#include <algorithm>

int DeliveryProgress::percent(qint64 attachmentBytes) const
{
    const qint64 done = sent.load();
    const qint64 size = total.load();
    // The encoded message is somewhat larger than its attachments.
    const qint64 whole = size > 0 ? size : std::max<qint64>(1, attachmentBytes * 11 / 10) + 1;
    return int(std::clamp<qint64>(100 * done / whole, 0, 100));
}
