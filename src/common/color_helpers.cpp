/*
 * Inverts colours channel by channel; for example, RGB (10, 200, 255) becomes (245, 55, 0).
 */
#include "color_helpers.h"

#include <QGuiApplication>

QColor InvertColor(const QColor &colour)
{
    const QRgb rgb = colour.rgb();
    return QColor(255 - qRed(rgb), 255 - qGreen(rgb), 255 - qBlue(rgb));
}

QColor InvertColor(QPalette::ColorRole role)
{
    return InvertColor(QGuiApplication::palette().color(role));
}
