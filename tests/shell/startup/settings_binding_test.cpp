/*
 * Checks that SettingsBinding moves values between a SettingsFile and the windows without loss.
 * One test sends long text through a load into the fields and a save back, and only a password
 * longer than maxPasswordLength comes back cut. The other saves the fields' current values to
 * another path while the binding's own file keeps what it held. Both tests save a file first and
 * call LoadSettings before reading or saving any field.
 */
#include "form_contact_manager.h"
#include "form_sync_ml.h"
#include "send_sms_page.h"
#include "settings_binding.h"
#include "sync_identity.h"
#include "temp_app_folder.h"
#include "win1252.h"

#include <QLineEdit>
#include <gtest/gtest.h>

TEST(SettingsBinding, LongValuesComeBackWholeThroughTheFields)
{
    TempAppFolder folder;
    TFormContactManager mainWindow;
    TFormSyncML syncWindow;
    SyncIdentity identity;
    const QString path = folder.filePath(SettingsFile::fileName);
    const SettingsFile file(path, PasswordProtector(folder.filePath("config/settings.key")));
    SettingsValues values;
    // 40000 characters is past a QLineEdit's default maximum length of 32767, so the field has to
    // accept more for the text to survive.
    values.userName = QString(40000, 'u');
    values.syncDatabase = QString(SettingsFile::maxValueLength, 'd');
    values.syncPassword = QString(20000, 'p');
    ASSERT_TRUE(file.save(values));

    SettingsBinding binding(file, { &mainWindow, &syncWindow, &identity });
    ASSERT_TRUE(binding.LoadSettings(nullptr));
    // Checking the field itself, not the file, shows that the window took all 40000 characters.
    EXPECT_EQ(mainWindow.sendSmsPage()->userNameEdit()->text().size(), 40000);
    ASSERT_TRUE(binding.SaveSettings(nullptr));

    SettingsValues again;
    ASSERT_TRUE(file.load(again));
    EXPECT_EQ(again.userName, values.userName);
    EXPECT_EQ(again.syncDatabase, values.syncDatabase);
    // Longer than a password may be: cut where its protected form still fits its line.
    EXPECT_EQ(again.syncPassword, QString(SettingsFile::maxPasswordLength, 'p'));
}

// A portable copy takes the values in use, which reach the program's own file only at exit.
TEST(SettingsBinding, TheValuesInUseGoToAnotherFileAndTheOwnOneStaysAsItWas)
{
    TempAppFolder folder;
    TFormContactManager mainWindow;
    TFormSyncML syncWindow;
    SyncIdentity identity;
    const QString own = folder.filePath(SettingsFile::fileName);
    const SettingsFile file(own, PasswordProtector(folder.filePath("config/settings.key")));
    SettingsValues values;
    values.userName = "maria";
    ASSERT_TRUE(file.save(values));
    SettingsBinding binding(file, { &mainWindow, &syncWindow, &identity });
    ASSERT_TRUE(binding.LoadSettings(nullptr));
    // The field now differs from the file: 'maria' is saved and 'joana' is typed.
    mainWindow.sendSmsPage()->userNameEdit()->setText("joana");

    const QString copy = folder.filePath("copy.ini");
    ASSERT_TRUE(binding.SaveSettingsTo(copy));
    SettingsValues copied;
    ASSERT_TRUE(SettingsFile(copy, PasswordProtector(folder.filePath("config/settings.key"))).load(copied));
    EXPECT_EQ(copied.userName, "joana");
    SettingsValues kept;
    // Writing the copy left the binding's own file untouched.
    ASSERT_TRUE(file.load(kept));
    EXPECT_EQ(kept.userName, "maria");
}
