#include "list_page.h"

ListPage::ListPage(QWidget *parent)
    : QWidget(parent)
{
}
