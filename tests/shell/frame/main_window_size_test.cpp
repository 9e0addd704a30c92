// The main window on a large screen: it grows, its list shows more rows, and it opens again at
// the size and place it had.
#include "contact_store.h"
#include "form_contact_manager.h"
#include "list_page.h"
#include "temp_app_folder.h"

#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

#include <map>

namespace {

// The temporary folder lives as long as the fixture, so the windows one test opens one after
// another share the same folder.
class MainWindowSize : public ::testing::Test {
protected:
    // A main window over the folder's tables, on its List page, shown.
    std::unique_ptr<TFormContactManager> openWindow()
    {
        auto window = std::make_unique<TFormContactManager>();
        ContactStore &store = window->listPage()->store();
        // The tables are opened and both caches built before the group picker and the list are
        // filled.
        store.OpenContactTables();
        store.BuildMembershipCache();
        store.BuildContactCache();
        window->listPage()->FillGroupPicker();
        window->listPage()->RefreshList();
        window->pageControl()->setCurrentWidget(window->listPage());
        // Placement is restored before show, so the window first appears at the saved size and
        // position.
        window->restorePlacement();
        window->show();
        QApplication::processEvents();
        return window;
    }

    // Counts the rows that fit in the grid's viewport. rowAt of its bottom pixel is the last
    // visible row, or -1 when the rows end above that pixel, and then the model's row count is
    // used instead. Example: rows 0 to 24 visible gives 24 + 1 - 0 = 25.
    static int rowsShown(TFormContactManager &window)
    {
        QApplication::processEvents();
        auto *grid = window.listPage()->findChild<QTableView *>(QStringLiteral("DBGridListaFotos"));
        const int last = grid->rowAt(grid->viewport()->height() - 1);
        return (last < 0 ? grid->model()->rowCount() : last + 1) - grid->rowAt(0);
    }

    // Where each named control the user sees sits on the page shown.
    static std::map<QString, QRect> controlPlaces(TFormContactManager &window, int page)
    {
        window.pageControl()->setCurrentIndex(page);
        QApplication::processEvents();
        QWidget *shown = window.pageControl()->currentWidget();
        std::map<QString, QRect> places;
        for (QWidget *control : shown->findChildren<QWidget *>()) {
            // The same filter expectTidy uses: named controls only, excluding Qt's qt_ inner
            // widgets, hidden widgets and separate windows.
            if (!control->objectName().isEmpty() && !control->objectName().startsWith(QLatin1String("qt_"))
                && control->isVisible() && !control->isWindow())
                places[control->objectName()] = QRect(control->mapTo(shown, QPoint(0, 0)), control->size());
        }
        return places;
    }

    TempAppFolder folder;
};

TEST_F(MainWindowSize, GrowsWithMoreRowsAndComesBackAtItsSizeAndPlace)
{
    // The test later sets a geometry 1000 pixels tall, so a screen with less room could not show
    // the window at that size.
    ASSERT_GE(QApplication::primaryScreen()->availableGeometry().height(), 1000);
    {
        auto window = openWindow();
        std::vector<ContactStore::ContactFields> contacts;
        // 300 contacts are more than fit at either size, so both counts are limited by the height
        // of the view and not by the length of the list.
        for (int i = 0; i < 300; ++i)
            contacts.push_back({ QStringLiteral("Contact %1").arg(i), "900", "351", "Portugal" });
        ContactStore &store = window->listPage()->store();
        store.beginBulkAppend();
        ASSERT_TRUE(store.BulkAppendContacts(contacts, {}));
        store.endBulkAppend();
        // The window opens at its design size, and it can still grow because its minimum and
        // maximum sizes differ.
        EXPECT_EQ(window->size(), window->minimumSize());
        EXPECT_NE(window->minimumSize(), window->maximumSize());
        const int designRows = rowsShown(*window);

        window->setGeometry(100, 80, 1600, 1000);
        const int largeRows = rowsShown(*window);
        // The larger window must show over half as many rows again: for example, 20 rows at the
        // design size requires at least 31.
        EXPECT_GT(largeRows, designRows * 3 / 2) << designRows << " rows at the design size";
        // Placement is saved and the tables closed before the window is destroyed at the end of
        // the block, so the next openWindow reads the saved geometry.
        window->savePlacement();
        window->listPage()->store().Close();
    }
    auto again = openWindow();
    EXPECT_EQ(again->geometry(), QRect(100, 80, 1600, 1000));
    // Maximising the window and then saving placement means the third window must open maximised.
    again->showMaximized();
    QApplication::processEvents();
    again->savePlacement();
    again->listPage()->store().Close();
    // The second window is destroyed before the third one is built over the same folder.
    again.reset();

    auto maximised = openWindow();
    EXPECT_TRUE(maximised->isMaximized());
    maximised->listPage()->store().Close();
}

TEST_F(MainWindowSize, PagesBesideTheListKeepTheirDesignLayoutAndOnlyTheConversationGrows)
{
    // The controls named in growingDown must keep their top-left corner and width and gain over
    // 200 pixels of height. Every other control must keep exactly its design rectangle.
    struct PageCase {
        int page;
        QStringList growingDown;
    };
    const PageCase cases[] = {
        { TFormContactManager::SendSmsPageIndex, {} },
        { TFormContactManager::ChatPageIndex, { "DesignSizePanel", "MemoConversation" } },
        { TFormContactManager::HelpPageIndex, {} },
    };
    auto window = openWindow();
    std::vector<std::map<QString, QRect>> designPlaces;
    // The design rectangles are taken before the resize, one map for each page.
    for (const PageCase &pageCase : cases)
        designPlaces.push_back(controlPlaces(*window, pageCase.page));

    window->setGeometry(100, 80, 1600, 1000);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(window->pageControl()->tabText(cases[i].page).toStdString());
        const std::map<QString, QRect> large = controlPlaces(*window, cases[i].page);
        // At least four controls per page, so the comparison covers a real layout.
        ASSERT_GT(designPlaces[i].size(), 3u);
        // The same number of controls at both sizes means none appeared or disappeared when the
        // window grew.
        ASSERT_EQ(large.size(), designPlaces[i].size());
        for (const auto &[name, design] : designPlaces[i]) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_EQ(large.count(name), 1u);
            const QRect now = large.at(name);
            if (cases[i].growingDown.contains(name)) {
                EXPECT_EQ(now.topLeft(), design.topLeft());
                EXPECT_EQ(now.width(), design.width());
                EXPECT_GT(now.height(), design.height() + 200);
            } else {
                EXPECT_EQ(now, design);
            }
        }
    }
    window->listPage()->store().Close();
}

TEST_F(MainWindowSize, MaximizeEntryMaximisesAndRestores)
{
    auto window = openWindow();
    QAction *maximize = window->findChild<QAction *>(QStringLiteral("Maximize1"));
    // The entry toggles: the first trigger maximises the window and the second restores it.
    maximize->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(window->isMaximized());
    maximize->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(window->isMaximized());
    window->listPage()->store().Close();
}

} // namespace
