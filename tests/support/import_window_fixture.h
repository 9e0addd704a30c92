/*
 * For each test, the members build a temporary program folder, scripted dialogs, a fixed clock,
 * the list page and the window, in declaration order. They are torn down in reverse order. SetUp
 * opens the contact tables, builds the caches and refreshes the list, then hands the window the
 * store and the list's table view.
 */
#pragma once

#include "contact_store.h"
#include "fixed_clock.h"
#include "form_import_export_from_excel.h"
#include "list_page.h"
#include "scripted_dialogs.h"
#include "temp_app_folder.h"

#include <QTableView>
#include <gtest/gtest.h>
#include <memory>

// The import window over a fresh contact list in a folder of its own, wired as the program does.
class ImportWindowFixture : public ::testing::Test {
protected:
    // The store belongs to the list page, so the list must exist before any call to store().
    void SetUp() override
    {
        list = std::make_unique<ListPage>();
        store().OpenContactTables();
        store().BuildMembershipCache();
        store().BuildContactCache();
        store().setLoadingAtStartup(false);
        list->RefreshList();
        // The view is found by its object name; a null result would leave the window without a
        // grid.
        window.setContactList(&store(), list->findChild<QTableView *>("DBGridListaFotos"));
    }
    void TearDown() override { window.hide(); }

    ContactStore &store() { return list->store(); }

    TempAppFolder folder;
    ScriptedDialogs dialogs;
    FixedClock clock { QDateTime(QDate(2026, 5, 1), QTime(10, 0)) };
    std::unique_ptr<ListPage> list;
    TFormImportExportFromExcel window;
};
