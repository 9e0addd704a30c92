/*
 * Supplies the current time: a clock installed by the caller replaces the built-in system clock,
 * which reads local time.
 */
#include "clock.h"

namespace {

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

const Clock *&installed()
{
    static const Clock *clock = nullptr;
    return clock;
}

}

const Clock &Clock::instance()
{
    static SystemClock system;
    return installed() ? *installed() : system;
}

void Clock::install(const Clock *clock)
{
    installed() = clock;
}
