/*
 * Warns when a screen is under 1024x768 in either direction and returns an empty string otherwise;
 * the QScreen overload measures device pixels.
 */
#include "screen_resolution_warning.h"

#include "translator.h"

#include <QScreen>

QString ScreenResolutionWarning(int width, int height)
{
    if (width >= 1024 && height >= 768)
        return {};
    return Translate(QStringLiteral("Screen resolution = ")) + QString::number(width) + u'x'
        + QString::number(height) + u'.' + Translate(QStringLiteral(" Recommended minimum is 1024x768."));
}

QString ScreenResolutionWarning(const QScreen *screen)
{
    if (!screen)
        return {};
    // Logical 1280x720 at ratio 1.5 becomes 1920x1080, so no warning.
    const QSize pixels = (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize();
    return ScreenResolutionWarning(pixels.width(), pixels.height());
}
