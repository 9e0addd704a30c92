#pragma once

#include <QString>

// What the List page's controls say about which rows to show. The page keeps it current.
struct ListState
{
    bool showGroup = false;  // "Show selected group"
    QString pickerText;      // the group picker's text
    bool filterOn = false;   // "Filter"
    QString searchName;
    QString searchCountry;
    QString searchPrefix;
    QString searchPhone;
    int scrollPosition = 0;  // position of the list's scroll bar
};
