#pragma once

#include <QString>

class QScreen;

// The warning for a screen smaller than the windows were laid out for; empty when it is big enough.
QString ScreenResolutionWarning(int width, int height);
// The same for a screen, judged by its pixels on the device: a scaled desktop shows fewer logical
// pixels than the screen has. Empty without a screen.
QString ScreenResolutionWarning(const QScreen *screen);
