/*
 * Swallows user input aimed at widgets outside the given windows and the current modal widget,
 * through one application-wide event filter that is installed by the constructor and removed by
 * the destructor; all other events pass untouched.
 */
#include "input_gate.h"

#include "user_input.h"

#include <QApplication>
#include <QWidget>

namespace {

// The widget or one of its owners, across window boundaries (a combo box's list is a window of its own).
bool within(const QWidget *widget, const QWidget *owner)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == owner)
            return true;
    }
    return false;
}

}

InputGate::InputGate(const QList<QWidget *> &openWindows)
{
    for (QWidget *window : openWindows)
        m_openWindows << window;
    qApp->installEventFilter(this);
}

InputGate::~InputGate()
{
    qApp->removeEventFilter(this);
}

bool InputGate::reachable(const QWidget *widget) const
{
    for (const QPointer<QWidget> &window : m_openWindows) {
        // A window deleted meanwhile reads as null through its QPointer and is skipped.
        if (window && within(widget, window))
            return true;
    }
    // Boxes opened after the gate was built get through as the active modal widget and its
    // children.
    const QWidget *modal = QApplication::activeModalWidget();
    return modal && within(widget, modal);
}

bool InputGate::eventFilter(QObject *watched, QEvent *event)
{
    // Only user input sent to a widget can be stopped; returning true from the filter drops the
    // event.
    if (!IsUserInput(event->type()) || !watched->isWidgetType())
        return false;
    return !reachable(static_cast<const QWidget *>(watched));
}
