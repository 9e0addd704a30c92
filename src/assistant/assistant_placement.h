#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window of the given size goes so that it leaves the area in view: beside it (right,
// left, below, above, in that order of preference, aligned on its middle) and wholly on the
// screen. When no side has room, the screen corner that covers least of the area.
QPoint PlaceBeside(const QRect &area, const QSize &size, const QRect &screen, int gap = 8);
