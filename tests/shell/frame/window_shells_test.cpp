#include "form_import_export_from_excel.h"
#include "form_photos_email.h"
#include "form_sms_sender_help.h"
#include "form_sync_ml_settings.h"

#include <QLineEdit>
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
    Expected windows[] = {
        { std::make_unique<TFormSMSsenderHelp>(), "FormSMSsenderHelp", "Contact Manager Help" },
        { std::make_unique<TFormImportExportFromExcel>(), "FormImportExportFromExcel", "Import contacts from file" },
        { std::make_unique<TFormSyncMLsettings>(), "FormSyncMLsettings", "SyncML wireless settings" },
        { std::make_unique<TFormPhotosEmail>(), "FormPhotosEmail", "Send E-mail" },
    };
    for (const Expected &expected : windows) {
        EXPECT_EQ(expected.window->objectName(), expected.name);
        EXPECT_EQ(expected.window->windowTitle(), expected.caption);
        EXPECT_FALSE(expected.window->isVisible()) << expected.name;
    }
}

TEST(WindowShells, FixedSizeWindowsKeepTheirClientArea)
{
    TFormSMSsenderHelp help;
    TFormSyncMLsettings settings;
    EXPECT_EQ(help.minimumSize(), QSize(571, 550));
    EXPECT_EQ(help.maximumSize(), QSize(571, 550));
    EXPECT_EQ(settings.minimumSize(), QSize(591, 396));
    EXPECT_EQ(settings.maximumSize(), QSize(591, 396));
}

TEST(WindowShells, PhoneSettingsFieldsAreReadOnly)
{
    TFormSyncMLsettings settings;
    const QList<QLineEdit *> fields = settings.findChildren<QLineEdit *>();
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

} // namespace
