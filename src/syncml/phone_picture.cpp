/*
 * Paints a 48 by 72 transparent pixmap: a dark rounded body, a light screen, a three by three grid
 * of keys and two teal arcs at the top right as signal waves.
 */
#include "phone_picture.h"

#include <QPainter>

QPixmap DrawPhonePicture()
{
    QPixmap picture(48, 72);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 2));
    painter.setBrush(QColor(70, 70, 80));
    painter.drawRoundedRect(QRectF(8, 8, 32, 60), 6, 6);
    painter.setBrush(QColor(160, 210, 240));
    painter.drawRect(QRectF(12, 14, 24, 22));
    painter.setBrush(QColor(200, 200, 200));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            painter.drawRect(QRectF(13 + column * 8, 41 + row * 8, 5, 4));
    painter.setPen(QPen(QColor(0, 128, 128), 2));
    painter.setBrush(Qt::NoBrush);
    // Arc angles are in sixteenths of a degree, so 90 * 16 is a quarter circle running from three
    // o'clock to twelve.
    painter.drawArc(QRectF(30, 0, 16, 16), 0, 90 * 16);
    painter.drawArc(QRectF(34, -4, 14, 14), 0, 90 * 16);
    return picture;
}
