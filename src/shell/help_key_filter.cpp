#include "help_key_filter.h"

#include <QKeyEvent>

HelpKeyFilter::HelpKeyFilter(std::function<void()> showHelp, QObject *parent)
    : QObject(parent)
    , m_showHelp(std::move(showHelp))
{
}

bool HelpKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Both key transitions count; showing a window that is already shown changes nothing.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_F1 || key == Qt::Key_Help) && m_showHelp)
            m_showHelp();
    }
    return QObject::eventFilter(watched, event);
}
