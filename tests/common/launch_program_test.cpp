/*
 * Tests LaunchProgram against FakeDesktop, which records each started program and answers with
 * nextPid. A quoted path with spaces is started without its arguments, 255 characters is the
 * longest command line accepted, and a blank line or a failed start gives 0.
 */
#include "fake_desktop.h"
#include "launch_program.h"

#include <gtest/gtest.h>

TEST(LaunchProgram, StartsTheProgramOfTheCommandLine)
{
    FakeDesktop desktop;
    EXPECT_EQ(LaunchProgram("\"/opt/my tools/viewer\" --page 2"), desktop.nextPid);
    EXPECT_EQ(desktop.startedPrograms, QStringList { "/opt/my tools/viewer" });
}

TEST(LaunchProgram, RefusesCommandLinesLongerThan255CharactersWithoutCuttingThem)
{
    FakeDesktop desktop;
    // "viewer " is 7 characters, so 248 more makes exactly 255.
    const QString longest = "viewer " + QString(248, 'a');
    ASSERT_EQ(longest.size(), 255);
    EXPECT_EQ(LaunchProgram(longest), desktop.nextPid);
    EXPECT_EQ(LaunchProgram(longest + "b"), 0);
    // The over-long line started nothing rather than a shortened program.
    EXPECT_EQ(desktop.startedPrograms.size(), 1);
}

TEST(LaunchProgram, ReturnsZeroWhenNothingStarts)
{
    FakeDesktop desktop;
    EXPECT_EQ(LaunchProgram("   "), 0);
    desktop.nextPid = 0;
    EXPECT_EQ(LaunchProgram("missing-program"), 0);
}
