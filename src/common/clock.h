#pragma once

#include <QDateTime>

// The current local time, replaceable in tests.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    static const Clock &instance();
    // Takes no ownership; nullptr restores the system clock.
    static void install(const Clock *clock);
};

inline QDateTime Now()
{
    return Clock::instance().now();
}
