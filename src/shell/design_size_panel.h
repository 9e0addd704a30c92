#pragma once

#include <QWidget>

// Holds a page's controls where the design puts them, however large the window grows: the page's
// layout moves onto this panel at the page's top left, sized as the page is when the window has its
// design (smallest) size. The room the window gains stays empty, except in the directions given,
// where the panel takes it for the parts of the page meant to grow (a conversation, a list).
class DesignSizePanel : public QWidget {
    Q_OBJECT
public:
    DesignSizePanel(QWidget *page, const QWidget *window, Qt::Orientations growing = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    const QWidget *m_window;
    Qt::Orientations m_growing;
};
