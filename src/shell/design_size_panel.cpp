#include "design_size_panel.h"

#include <QEvent>
#include <QLayout>

DesignSizePanel::DesignSizePanel(QWidget *page, const QWidget *window, Qt::Orientations growing)
    : QWidget(page)
    , m_window(window)
    , m_growing(growing)
{
    setObjectName(QStringLiteral("DesignSizePanel"));
    // Taking the layout takes the controls it places with it.
    if (QLayout *controls = page->layout())
        setLayout(controls);
    page->installEventFilter(this);
    place();
}

bool DesignSizePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

// Whatever surrounds the pages keeps its size as the window grows, so the page has grown by as
// much as the window has.
void DesignSizePanel::place()
{
    const QSize page = parentWidget()->size();
    const QSize grown = (m_window->size() - m_window->minimumSize()).expandedTo(QSize(0, 0));
    QSize size = page;
    if (!(m_growing & Qt::Horizontal))
        size.rwidth() -= grown.width();
    if (!(m_growing & Qt::Vertical))
        size.rheight() -= grown.height();
    // Longer captions (another language) may need more than the design gave them.
    setGeometry(QRect(QPoint(0, 0), size.expandedTo(minimumSizeHint()).boundedTo(page)));
}
