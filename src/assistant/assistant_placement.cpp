/*
 * Implements PlaceBeside. Four positions, one on each side of the area and centred on it where the
 * screen allows, are tried in order. The first that fits the screen without touching the area is
 * used; otherwise the screen corner covering least of the area is used.
 */
#include "assistant_placement.h"

#include <algorithm>
#include <array>

namespace {

// Keeps a span of the given length inside low..high inclusive. For example, start 950 with length
// 100 on 0..999 gives 900. A span longer than the screen ends up at low.
int clampInto(int start, int length, int low, int high)
{
    return std::max(low, std::min(start, high - length + 1));
}

qint64 coveredArea(const QRect &window, const QRect &area)
{
    const QRect covered = window.intersected(area);
    return covered.isEmpty() ? 0 : qint64(covered.width()) * covered.height();
}

}

QPoint PlaceBeside(const QRect &area, const QSize &size, const QRect &screen, int gap)
{
    const int middleY
        = clampInto(area.center().y() - size.height() / 2, size.height(), screen.top(), screen.bottom());
    const int middleX
        = clampInto(area.center().x() - size.width() / 2, size.width(), screen.left(), screen.right());
    const std::array<QPoint, 4> sides = {
        QPoint(area.right() + 1 + gap, middleY),
        QPoint(area.left() - gap - size.width(), middleY),
        QPoint(middleX, area.bottom() + 1 + gap),
        QPoint(middleX, area.top() - gap - size.height()),
    };
    for (const QPoint &side : sides) {
        const QRect window(side, size);
        if (screen.contains(window) && !window.intersects(area))
            return side;
    }
    const std::array<QPoint, 4> corners = {
        QPoint(screen.right() - size.width() + 1, screen.bottom() - size.height() + 1),
        QPoint(screen.left(), screen.bottom() - size.height() + 1),
        QPoint(screen.right() - size.width() + 1, screen.top()),
        screen.topLeft(),
    };
    // min_element keeps the first of equal corners, so a tie goes to bottom-right, then
    // bottom-left, top-right and top-left.
    return *std::min_element(corners.begin(), corners.end(), [&](const QPoint &one, const QPoint &other) {
        return coveredArea(QRect(one, size), area) < coveredArea(QRect(other, size), area);
    });
}
