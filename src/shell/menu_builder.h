#pragma once

#include <vector>

class QMenu;
class QWidget;

// One entry of a menu as the window design gives it: its object name, its caption ("-" for a
// separator line) and, for a submenu, its entries.
struct MenuEntry {
    const char *name;
    const char *caption;
    std::vector<MenuEntry> entries = {};
};

// Adds the entries to a menu bar or a menu; every action and submenu gets its object name. Each
// menu greys out, as it opens, the entries that no command is connected to.
void AddMenuEntries(QWidget *menu, const std::vector<MenuEntry> &entries);

// Greys out the entries of the menu (and of its submenus) that no command is connected to, and a
// submenu whose entries are all greyed; entries greyed so earlier come back once connected.
// Returns whether any entry is left enabled.
bool GreyEntriesWithoutCommand(QMenu *menu);
