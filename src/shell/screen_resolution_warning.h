#pragma once

#include <QString>

// The warning for a screen smaller than the windows were laid out for; empty when it is big enough.
QString ScreenResolutionWarning(int width, int height);
