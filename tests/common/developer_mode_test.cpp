/*
 * Checks that DetectDeveloperMode turns developerMode on only for a DeveloperMode setting of
 * "true", and that SENDALIX_DEVELOPER_MODE, when set, decides either way regardless of the
 * setting.
 */
#include "app_settings.h"
#include "developer_mode.h"
#include "temp_app_folder.h"

#include <gtest/gtest.h>

TEST(DeveloperMode, IsOnlyOnWhenASettingSaysSo)
{
    TempAppFolder folder;
    qunsetenv("SENDALIX_DEVELOPER_MODE");
    // Turned on first, so the detection must clear it when neither the setting nor the variable
    // asks for it.
    setDeveloperMode(true);
    DetectDeveloperMode();
    EXPECT_FALSE(developerMode());

    AppSettings::setText("DeveloperMode", "true");
    DetectDeveloperMode();
    EXPECT_TRUE(developerMode());

    AppSettings::setText("DeveloperMode", "no");
    qputenv("SENDALIX_DEVELOPER_MODE", "1");
    DetectDeveloperMode();
    EXPECT_TRUE(developerMode());

    qputenv("SENDALIX_DEVELOPER_MODE", "0");
    DetectDeveloperMode();
    EXPECT_FALSE(developerMode());
    qunsetenv("SENDALIX_DEVELOPER_MODE");
}
