#pragma once

#include <QString>

// A duration in days, hours, minutes and seconds with translated unit words, e.g.
// "1 days 2 h. 3 m. 4 sec."; leading zero units are left out (" 5 sec.").
QString DurationText(qint64 seconds);
