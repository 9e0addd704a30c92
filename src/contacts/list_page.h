#pragma once

#include <QWidget>

// The "List" page of the main window: the contact list, its editing panel, search and groups.
class ListPage : public QWidget
{
    Q_OBJECT
public:
    explicit ListPage(QWidget *parent = nullptr);
};
