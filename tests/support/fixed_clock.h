/*
 * Installs itself as the Clock while it lives; now() returns the stored moment until set()
 * replaces it.
 */
#pragma once

#include "clock.h"

class FixedClock final : public Clock
{
public:
    explicit FixedClock(QDateTime moment) : m_moment(std::move(moment)) { Clock::install(this); }
    ~FixedClock() override { Clock::install(nullptr); }

    void set(QDateTime moment) { m_moment = std::move(moment); }
    QDateTime now() const override { return m_moment; }

private:
    QDateTime m_moment;
};
