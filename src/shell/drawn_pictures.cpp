/*
 * Draws the program's flags, logo and assistant figure with QPainter onto transparent pixmaps of
 * the caller's size. Every coordinate, pen width and radius is a fraction of the given width and
 * height (or side), so each picture keeps its proportions at any size. Each function starts from
 * blank(), turns on antialiasing and returns the painted pixmap; later shapes are painted over
 * earlier ones, so the order of the steps shapes the result.
 */
#include "drawn_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// A new QPixmap's contents are undefined, so it is filled first; transparency keeps whatever a
// function leaves unpainted (the logo's rounded corners, the area around the round head)
// see-through.
QPixmap blank(QSize size)
{
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    return picture;
}

// A line of the given width across the picture, clipped to it.
void stroke(QPainter &painter, QColor color, qreal width, QPointF from, QPointF to)
{
    // FlatCap stops each line exactly at its end points instead of running half a pen width past
    // them.
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(from, to);
}

} // namespace

// Wide white bands go down first and narrower red ones over them, so each red band keeps a white
// edge. For h = 30 the diagonals are 6 white under 2 red, and the upright cross is 10 white under
// 6 red.
QPixmap DrawEnglishFlag(QSize size)
{
    QPixmap picture = blank(size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    const QColor blue(1, 33, 105), red(200, 16, 46);
    painter.fillRect(picture.rect(), blue);
    stroke(painter, Qt::white, h / 5, { 0, 0 }, { w, h });
    stroke(painter, Qt::white, h / 5, { 0, h }, { w, 0 });
    stroke(painter, red, h / 15, { 0, 0 }, { w, h });
    stroke(painter, red, h / 15, { 0, h }, { w, 0 });
    stroke(painter, Qt::white, h / 3, { w / 2, 0 }, { w / 2, h });
    stroke(painter, Qt::white, h / 3, { 0, h / 2 }, { w, h / 2 });
    stroke(painter, red, h / 5, { w / 2, 0 }, { w / 2, h });
    stroke(painter, red, h / 5, { 0, h / 2 }, { w, h / 2 });
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel offset puts the 1-pixel border on pixel centres, so it stays sharp and fully
    // inside the picture.
    painter.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    return picture;
}

QPixmap DrawPortugueseFlag(QSize size)
{
    QPixmap picture = blank(size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    // The left field takes two fifths of the width; for w = 50 the split is at 20.
    const qreal split = w * 2 / 5;
    painter.fillRect(QRectF(0, 0, split, h), QColor(0, 102, 0));
    painter.fillRect(QRectF(split, 0, w - split, h), QColor(218, 41, 28));
    // The emblem is centred on the line between the two fields. Its radius is 0.3 of the height,
    // so h = 30 gives 9.
    const QPointF centre(split, h / 2);
    const qreal radius = h * 0.3;
    painter.setPen(QPen(QColor(255, 204, 0), h / 14));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
    painter.drawLine(centre - QPointF(radius, 0), centre + QPointF(radius, 0));
    // The shield is 0.9 radius wide and 1.1 radius tall, centred on the same point as the ring.
    const QRectF shield(centre.x() - radius * 0.45, centre.y() - radius * 0.55, radius * 0.9, radius * 1.1);
    painter.setPen(QPen(Qt::white, h / 30));
    painter.setBrush(QColor(218, 41, 28));
    painter.drawRoundedRect(shield, 2, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // A white inner rectangle, inset by 0.2 radius on every side of the shield.
    painter.drawRect(shield.adjusted(radius * 0.2, radius * 0.2, -radius * 0.2, -radius * 0.2));
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    return picture;
}

QPixmap DrawProgramLogo(int side)
{
    QPixmap picture = blank({ side, side });
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    QLinearGradient background(0, 0, 0, s);
    background.setColorAt(0, QColor(0, 150, 220));
    background.setColorAt(1, QColor(0, 80, 160));
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    // The corner radius is a sixth of the side; a 48-pixel logo gets corners of 8.
    painter.drawRoundedRect(QRectF(0, 0, s, s), s / 6, s / 6);

    // A speech bubble with three dots: a message being written.
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(s * 0.14, s * 0.18, s * 0.72, s * 0.5), s * 0.16, s * 0.16);
    QPainterPath tail;
    tail.moveTo(s * 0.3, s * 0.62);
    tail.lineTo(s * 0.24, s * 0.84);
    tail.lineTo(s * 0.48, s * 0.66);
    tail.closeSubpath();
    painter.setBrush(Qt::white);
    // The tail overlaps the bubble, so the two paths are united and filled as one shape.
    painter.drawPath(bubble.united(tail));
    painter.setBrush(QColor(0, 110, 190));
    // The dots sit at 0.34, 0.50 and 0.66 of the side, at height 0.43, which is the middle of the
    // bubble (0.18 + 0.5 / 2).
    for (int i = 0; i < 3; ++i)
        painter.drawEllipse(QPointF(s * (0.34 + 0.16 * i), s * 0.43), s * 0.055, s * 0.055);
    return picture;
}

QPixmap DrawKibbo(int side)
{
    QPixmap picture = blank({ side, side });
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    const QColor outline(120, 60, 0);

    // Antenna.
    painter.setPen(QPen(outline, s / 30));
    // The antenna is drawn before the head. Its foot at 0.2 of the side lies inside the head,
    // which starts at 0.18, so the head covers it.
    painter.drawLine(QPointF(s / 2, s * 0.2), QPointF(s / 2, s * 0.06));
    painter.setBrush(QColor(230, 40, 40));
    painter.drawEllipse(QPointF(s / 2, s * 0.06), s * 0.05, s * 0.05);

    // Head.
    QLinearGradient skin(0, s * 0.2, 0, s);
    skin.setColorAt(0, QColor(255, 200, 60));
    skin.setColorAt(1, QColor(245, 140, 20));
    painter.setBrush(skin);
    // The head spans from 0.18 to 0.96 of the side, with a gradient that runs over the same
    // height.
    painter.drawEllipse(QRectF(s * 0.08, s * 0.18, s * 0.84, s * 0.78));

    // Eyes and smile.
    painter.setBrush(Qt::white);
    painter.setPen(QPen(outline, s / 40));
    // The whites keep the thinner outline pen. The pupils drawn after them sit slightly inward and
    // lower (0.37 and 0.63 against 0.35 and 0.65).
    painter.drawEllipse(QPointF(s * 0.35, s * 0.5), s * 0.11, s * 0.13);
    painter.drawEllipse(QPointF(s * 0.65, s * 0.5), s * 0.11, s * 0.13);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(s * 0.37, s * 0.52), s * 0.05, s * 0.06);
    painter.drawEllipse(QPointF(s * 0.63, s * 0.52), s * 0.05, s * 0.06);
    painter.setPen(QPen(outline, s / 25, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree, counter-clockwise from three o'clock. The arc
    // starts at 200° and sweeps 140° to 340°, through the bottom of the ellipse, which makes the
    // mouth curve up.
    painter.drawArc(QRectF(s * 0.32, s * 0.56, s * 0.36, s * 0.24), 200 * 16, 140 * 16);
    return picture;
}
