/*
 * Keeps the developer-mode flag in a function-local static that DetectDeveloperMode sets at
 * start-up.
 */
#include "developer_mode.h"

#include "app_settings.h"

#include <QtGlobal>

namespace {
bool &mode()
{
    static bool on = false;
    return on;
}
}

bool developerMode()
{
    return mode();
}

void setDeveloperMode(bool on)
{
    mode() = on;
}

void DetectDeveloperMode()
{
    const bool fromEnvironment = qEnvironmentVariable("SENDALIX_DEVELOPER_MODE") == "1";
    // Compared without case, so "TRUE" counts; a missing key reads as empty and counts as off.
    const bool fromSettings = AppSettings::text("DeveloperMode").compare("true", Qt::CaseInsensitive) == 0;
    setDeveloperMode(fromEnvironment || fromSettings);
}
