#include "menu_builder.h"

#include <QAction>
#include <QMenu>

namespace {
// An entry that can tell whether a command is connected to it: the menus it is shown in connect to
// it too, so what counts is a connection made after it joined its menu.
class MenuAction final : public QAction
{
public:
    using QAction::QAction;
    void joinedMenu() { m_menuReceivers = receivers(SIGNAL(triggered(bool))); }
    bool hasCommand() const { return receivers(SIGNAL(triggered(bool))) > m_menuReceivers; }

private:
    int m_menuReceivers = 0;
};

const char *const greyedForNoCommand = "greyedForNoCommand";

// Enables or greys an entry for want of a command, leaving alone entries disabled for other reasons.
void setHasCommand(QAction *action, bool hasCommand)
{
    if (!hasCommand && action->isEnabled()) {
        action->setEnabled(false);
        action->setProperty(greyedForNoCommand, true);
    } else if (hasCommand && action->property(greyedForNoCommand).toBool()) {
        action->setEnabled(true);
        action->setProperty(greyedForNoCommand, false);
    }
}

void greyAsItOpens(QMenu *menu)
{
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { GreyEntriesWithoutCommand(menu); });
}
} // namespace

void AddMenuEntries(QWidget *menu, const std::vector<MenuEntry> &entries)
{
    if (auto *popup = qobject_cast<QMenu *>(menu))
        greyAsItOpens(popup);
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
            action = new MenuAction(QString::fromUtf8(entry.caption), menu);
        }
        action->setObjectName(entry.name);
        menu->addAction(action);
        if (auto *command = dynamic_cast<MenuAction *>(action))
            command->joinedMenu();
    }
}

bool GreyEntriesWithoutCommand(QMenu *menu)
{
    bool anyEnabled = false;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        if (QMenu *submenu = action->menu())
            setHasCommand(action, GreyEntriesWithoutCommand(submenu));
        else if (auto *entry = dynamic_cast<MenuAction *>(action))
            setHasCommand(entry, entry->hasCommand());
        anyEnabled = anyEnabled || action->isEnabled();
    }
    return anyEnabled;
}
