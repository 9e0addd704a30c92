#include "menu_builder.h"

#include <QAction>
#include <QMenu>

void AddMenuEntries(QWidget *menu, const std::vector<MenuEntry> &entries)
{
    for (const MenuEntry &entry : entries) {
        QAction *action;
        if (qstrcmp(entry.caption, "-") == 0) {
            action = new QAction(menu);
            action->setSeparator(true);
        } else if (!entry.entries.empty()) {
            auto *submenu = new QMenu(QString::fromUtf8(entry.caption), menu);
            submenu->setObjectName(entry.name);
            AddMenuEntries(submenu, entry.entries);
            action = submenu->menuAction();
        } else {
            action = new QAction(QString::fromUtf8(entry.caption), menu);
        }
        action->setObjectName(entry.name);
        menu->addAction(action);
    }
}
