#pragma once

#include <QColor>
#include <QPalette>

// The contrasting colour used for blinking: each of red, green and blue becomes 255 minus itself.
// The result is always a plain opaque RGB colour, so inverting twice gives the resolved colour.
QColor InvertColor(const QColor &colour);
// A system colour, looked up in the application's palette first.
QColor InvertColor(QPalette::ColorRole role);
