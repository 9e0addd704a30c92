/*
 * Checks the static shells of five windows without using their features. The tests check object
 * names, captions, that each window stays hidden when built, fixed sizes, read-only settings
 * fields and the stay-on-top flag. expectTidy then judges each shown window's layout. The SyncML
 * test checks that the service account fields start hidden behind the easy-access button, and that
 * they still pass expectTidy once shown in its place.
 */
#include "form_import_export_from_excel.h"
#include "form_photos_email.h"
#include "form_sms_sender_help.h"
#include "form_sync_ml.h"
#include "form_sync_ml_settings.h"
#include "tidy_check.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(WindowShells, CarryTheirNamesAndCaptions)
{
    struct Expected {
        std::unique_ptr<QWidget> window;
        const char *name;
        const char *caption;
    };
    // unique_ptr lets windows of different classes share one array, and each one is destroyed at
    // the end of the test.
    Expected windows[] = {
        { std::make_unique<TFormSMSsenderHelp>(), "FormSMSsenderHelp", "Contact Manager Help" },
        { std::make_unique<TFormImportExportFromExcel>(), "FormImportExportFromExcel", "Import contacts from file" },
        { std::make_unique<TFormSyncMLsettings>(), "FormSyncMLsettings", "SyncML wireless settings" },
        { std::make_unique<TFormSyncML>(), "FormSyncML", "SyncML" },
        { std::make_unique<TFormPhotosEmail>(), "FormPhotosEmail", "Send E-mail" },
    };
    for (const Expected &expected : windows) {
        EXPECT_EQ(expected.window->objectName(), expected.name);
        EXPECT_EQ(expected.window->windowTitle(), expected.caption);
        // Building a window must not show it.
        EXPECT_FALSE(expected.window->isVisible()) << expected.name;
    }
}

TEST(WindowShells, FixedSizeWindowsKeepTheirClientArea)
{
    TFormSMSsenderHelp help;
    TFormSyncMLsettings settings;
    // A minimum equal to the maximum pins the window's size.
    EXPECT_EQ(help.minimumSize(), QSize(571, 550));
    EXPECT_EQ(help.maximumSize(), QSize(571, 550));
    EXPECT_EQ(settings.minimumSize(), QSize(591, 396));
    EXPECT_EQ(settings.maximumSize(), QSize(591, 396));
}

TEST(WindowShells, PhoneSettingsFieldsAreReadOnly)
{
    TFormSyncMLsettings settings;
    const QList<QLineEdit *> fields = settings.findChildren<QLineEdit *>();
    // Exactly four line edits, and every one is read-only.
    EXPECT_EQ(fields.size(), 4);
    for (QLineEdit *field : fields)
        EXPECT_TRUE(field->isReadOnly()) << field->objectName().toStdString();
    EXPECT_EQ(settings.userNameEdit()->text(), "Your Sendalix username");
}

TEST(WindowShells, ImportWindowStaysOnTop)
{
    TFormImportExportFromExcel import;
    EXPECT_TRUE(import.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(WindowShells, ShownWindowsAreTidy)
{
    std::unique_ptr<QWidget> windows[] = {
        std::make_unique<TFormSMSsenderHelp>(),
        std::make_unique<TFormSyncML>(),
        std::make_unique<TFormSyncMLsettings>(),
    };
    for (auto &window : windows) {
        SCOPED_TRACE(window->objectName().toStdString());
        window->show();
        // Lets the show and layout events run before the geometry is judged.
        QApplication::processEvents();
        expectTidy(window.get());
    }
}

TEST(SyncMLWindow, ServiceAccountFieldsWaitBehindEasyAccess)
{
    TFormSyncML sync;
    sync.show();
    QApplication::processEvents();
    // The size the window takes once shown.
    EXPECT_EQ(sync.size(), QSize(697, 468));
    EXPECT_TRUE(sync.easyAccessButton()->isVisible());
    // These fields and labels stay hidden while the easy-access button is visible.
    for (const char *name : { "Edit5", "Edit7", "ComboBoxDabaseName", "Label13", "Label14", "Label10" })
        EXPECT_FALSE(sync.findChild<QWidget *>(name)->isVisible()) << name;
    EXPECT_TRUE(sync.findChild<QLineEdit *>("Edit6")->isReadOnly());
    EXPECT_EQ(sync.findChild<QLineEdit *>("Edit7")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(sync.passwordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(sync.reportMemo()->toPlainText(), "Report");
    EXPECT_TRUE(sync.reportMemo()->isReadOnly());
    // A 500 ms timer that does not run until something starts it.
    EXPECT_EQ(sync.blinkTimer()->interval(), 500);
    EXPECT_FALSE(sync.blinkTimer()->isActive());
    for (QPushButton *button : { sync.optionalSyncButton(), sync.serviceSyncButton(), sync.phoneSettingsButton() })
        EXPECT_EQ(button->text(), "Synchronize");

    // Shown later in place of the button, the fields still fit.
    sync.easyAccessButton()->hide();
    // The same six widgets are shown by hand to stand in for what replaces the button.
    for (const char *name : { "Edit5", "Edit7", "ComboBoxDabaseName", "Label13", "Label14", "Label10" })
        sync.findChild<QWidget *>(name)->show();
    QApplication::processEvents();
    expectTidy(&sync);
}

} // namespace
