/*
 * Estimates upload time from a byte count: 1,000,000 bytes at 128k give 1000000 / 131072 = 7 whole
 * blocks, so 10 * 7 + 2 = 72 seconds.
 */
#include "upload_estimate.h"

qint64 UploadSeconds(qint64 totalBytes, UploadSpeed speed)
{
    qint64 divisor = 0;
    switch (speed) {
    case UploadSpeed::Modem56k:
        divisor = 57344;
        break;
    case UploadSpeed::Upload128k:
        divisor = 131072;
        break;
    case UploadSpeed::Upload512k:
        divisor = 524288;
        break;
    case UploadSpeed::None:
        return 2;
    }
    return 10 * (totalBytes / divisor) + 2;
}
