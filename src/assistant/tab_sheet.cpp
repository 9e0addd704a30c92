/*
 * Finds a page's tab widget through the stacked widget that QTabWidget keeps its pages in, and
 * uses indexOf so that other children of that stack are rejected.
 */
#include "tab_sheet.h"

#include <QStackedWidget>
#include <QTabWidget>

QTabWidget *PageControlOf(const QObject *page)
{
    const auto *widget = qobject_cast<const QWidget *>(page);
    if (!widget || !qobject_cast<QStackedWidget *>(widget->parentWidget()))
        return nullptr;
    auto *tabs = qobject_cast<QTabWidget *>(widget->parentWidget()->parentWidget());
    return tabs && tabs->indexOf(const_cast<QWidget *>(widget)) >= 0 ? tabs : nullptr;
}
