#pragma once

#include <QtGlobal>

// Line speeds the window offers, in the order of its choices.
enum class UploadSpeed { None = -1, Modem56k = 0, Upload128k = 1, Upload512k = 2 };

// Estimated seconds to upload totalBytes: ten seconds per whole block of the line's divisor, plus
// two (just the two without a speed).
qint64 UploadSeconds(qint64 totalBytes, UploadSpeed speed);
