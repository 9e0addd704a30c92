// Prints where the controls that the program-level mail test clicks lie in their windows, as the
// display it runs on draws them: the program's own windows, built and shown at their opening
// sizes. One "name x y" line each, relative to the window's top left.
#include "form_contact_manager.h"
#include "form_photos_email.h"
#include "list_page.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>

namespace {
void print(const char *name, QPoint at)
{
    QTextStream(stdout) << name << ' ' << at.x() << ' ' << at.y() << '\n';
}
}

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    TFormContactManager window;
    window.pageControl()->setCurrentIndex(TFormContactManager::ListPageIndex);
    window.show();
    QApplication::processEvents();
    const QTabBar *tabs = window.pageControl()->tabBar();
    print("listTab", tabs->mapTo(&window, tabs->tabRect(TFormContactManager::ListPageIndex).center()));
    const auto *grid = window.listPage()->findChild<QTableView *>(QStringLiteral("DBGridListaFotos"));
    print("firstRow",
        grid->viewport()->mapTo(&window,
            QPoint(grid->viewport()->width() / 3, grid->verticalHeader()->defaultSectionSize() / 2)));
    // Relative to the pop-up's top left, where the click that opens it is.
    QMenu *menu = window.contactMenu();
    menu->adjustSize();
    print("mailEntry", menu->actionGeometry(window.findChild<QAction *>(QStringLiteral("Email1"))).center());

    TFormPhotosEmail mail;
    mail.show();
    QApplication::processEvents();
    for (const auto &[name, button] : { std::pair { "addAttachment", "BitBtnAddAttachment" },
             std::pair { "sendBySendalix", "ButtonSendBySendalix" } }) {
        const auto *control = mail.findChild<QPushButton *>(QString::fromLatin1(button));
        print(name, control->mapTo(&mail, control->rect().center()));
    }
    return 0;
}
