/*
 * Checks StartupFolders' start-up steps in an app folder. The steps create the database folder,
 * copy the files of initialDatabase into ContactsSendalixDatabase, and mark start-up with a
 * startingUp folder that clearStartingUp removes. The copy happens once, so later runs leave the
 * user's changes alone.
 */
#include "startup_folders.h"

#include "temp_app_folder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
void writeFile(const QString &path, const QByteArray &content)
{
    // An ASSERT failure here returns only from this helper, and the test goes on.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}
}

TEST(StartupFolders, FirstRunCopiesTheInitialDatabaseOnceAndMarksLoading)
{
    TempAppFolder app;
    ASSERT_TRUE(QDir(app.path()).mkdir("initialDatabase"));
    writeFile(app.filePath("initialDatabase/photos.txt"), "contacts");
    writeFile(app.filePath("initialDatabase/namesGroups.txt"), "groups");
    const StartupFolders folders(app.path());

    folders.createDatabaseFolder();
    folders.copyInitialDatabase();
    folders.markStartingUp();
    EXPECT_TRUE(QDir(app.filePath("smsSendalixDatabase")).exists());
    EXPECT_TRUE(QDir(app.filePath("startingUp")).exists());
    QFile copied(app.filePath("ContactsSendalixDatabase/photos.txt"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "contacts");
    EXPECT_TRUE(QFile::exists(app.filePath("ContactsSendalixDatabase/namesGroups.txt")));

    // Later runs leave the folder as the user left it.
    ASSERT_TRUE(QFile::remove(app.filePath("ContactsSendalixDatabase/photos.txt")));
    // The file removed above stays gone, because a second copy adds nothing back.
    folders.copyInitialDatabase();
    EXPECT_FALSE(QFile::exists(app.filePath("ContactsSendalixDatabase/photos.txt")));

    folders.clearStartingUp();
    EXPECT_FALSE(QDir(app.filePath("startingUp")).exists());
}

TEST(StartupFolders, MissingInitialDatabaseGivesAnEmptyFolder)
{
    TempAppFolder app;
    StartupFolders(app.path()).copyInitialDatabase();
    // With no initialDatabase folder, the target holds no files after the copy.
    EXPECT_TRUE(QDir(app.filePath("ContactsSendalixDatabase")).isEmpty());
}
