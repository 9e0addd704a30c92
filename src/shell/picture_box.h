#pragma once

#include <QPixmap>
#include <QWidget>

// A picture that reports clicks (the flags, the logo). It holds no text, so a language walk
// leaves it alone.
class PictureBox : public QWidget
{
    Q_OBJECT
public:
    explicit PictureBox(const QPixmap &picture, QWidget *parent = nullptr);

    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPixmap m_picture;
};
