/*
 * Checks that DurationText drops only the zero units before the first non-zero one: 60 gives
 * minutes and seconds, and 93784 s gives 1 days 2 h. 3 m. 4 sec.
 */
#include "duration_text.h"

#include <gtest/gtest.h>

TEST(DurationText, LeavesOutOnlyLeadingZeroUnits)
{
    const struct {
        qint64 seconds;
        const char *expected;
    } cases[] = {
        { 0, " 0 sec." },
        { 5, " 5 sec." },
        { 60, " 1 m. 0 sec." },
        { 3600, " 1 h. 0 m. 0 sec." },
        { 86400, "1 days 0 h. 0 m. 0 sec." },
        { 93784, "1 days 2 h. 3 m. 4 sec." },
    };
    for (const auto &c : cases)
        EXPECT_EQ(DurationText(c.seconds), c.expected) << c.seconds;
}
