#pragma once

#include <vector>

class QWidget;

// One entry of a menu as the window design gives it: its object name, its caption ("-" for a
// separator line) and, for a submenu, its entries.
struct MenuEntry {
    const char *name;
    const char *caption;
    std::vector<MenuEntry> entries = {};
};

// Adds the entries to a menu bar or a menu; every action and submenu gets its object name.
void AddMenuEntries(QWidget *menu, const std::vector<MenuEntry> &entries);
