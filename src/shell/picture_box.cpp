/*
 * Paints a fixed pixmap at the top-left of a widget sized to it, and emits clicked on a
 * left-button release.
 */
#include "picture_box.h"

#include <QMouseEvent>
#include <QPainter>

PictureBox::PictureBox(const QPixmap &picture, QWidget *parent)
    : QWidget(parent)
    , m_picture(picture)
{
    setFixedSize(sizeHint());
}

QSize PictureBox::sizeHint() const
{
    return m_picture.deviceIndependentSize().toSize();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the widget after pressing does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}
