// Copies a real program folder (the program, its data files and open contact tables) the way the
// "Copy program and data" button does, and starts the copy.
#include "app_folder.h"
#include "contact_store.h"
#include "fake_desktop.h"
#include "portable_copy.h"
#include "read_only_folder.h"
#include "scripted_dialogs.h"
#include "single_instance.h"
#include "temp_app_folder.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

const QString program = QStringLiteral("SendalixContactManager");
const QString copySucceeded = QStringLiteral("Copy successful. Want to execute from new directory for test?");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The contact names in the tables of the program folder at path, read as that program reads them.
QStringList contactsIn(const QString &folder)
{
    const QString running = AppFolder::path();
    AppFolder::setPath(folder);
    QStringList names;
    {
        ContactStore store;
        store.OpenContactTables();
        const int name = store.ClientDataSetPhotos().fieldIndex(QStringLiteral("Name"));
        store.ClientDataSetPhotos().forEachStoredRow([&](StoredRow row) { names << row.text(name); });
        store.Close();
    }
    AppFolder::setPath(running);
    names.sort();
    return names;
}

class PortableCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(SENDALIX_BINARY), app.filePath(program)));
        for (const char *name : { "inglPort.tra", "countryNameAndPrefixes.txt" })
            ASSERT_TRUE(QFile::copy(QStringLiteral(SENDALIX_DATA_DIR "/") + name, app.filePath(name)));
        ASSERT_TRUE(writeFile(app.filePath("SendalixSMS.ini"),
            "English\r\n0\r\n14540253\r\n912\r\n351\r\nmaria\r\n\r\n\r\n\r\n\r\n7\r\n3\r\n"));
        ASSERT_TRUE(writeFile(app.filePath("hashedSyncML.sml"), "sync state\r\n"));
        ASSERT_TRUE(writeFile(app.filePath("SendalixService.ini"), "[General]\n"));
        store = std::make_unique<ContactStore>();
        store->OpenContactTables();
        store->BuildMembershipCache();
        store->BuildContactCache();
        add("Ana");
        add("Bruno");
    }

    void add(const QString &name)
    {
        ASSERT_TRUE(store->AppendContact({ name, "912345678", "351", "Portugal" }, {}));
    }

    // The command, with the folder the user picks.
    void copyTo(const QString &chosen)
    {
        dialogs.fileAnswers.push_back(chosen);
        PortableCopy({ app.path(), program, store.get(), nullptr }).run();
    }

    TempAppFolder app;
    QTemporaryDir places;
    ScriptedDialogs dialogs;
    FakeDesktop desktop;
    std::unique_ptr<ContactStore> store;
};

}

TEST_F(PortableCopyTest, CopiesEverythingTheProgramNeedsIntoItsOwnFolder)
{
    struct Case {
        const char *chosen;
        const char *destination;
    };
    for (const Case &c : { Case { "medium", "medium/SendalixContactManager" },
             Case { "apps/SendalixContactManager/old", "apps/SendalixContactManager/old" },
             Case { "sendalixcontactmanager", "sendalixcontactmanager/SendalixContactManager" } }) {
        SCOPED_TRACE(c.chosen);
        ASSERT_TRUE(QDir().mkpath(places.filePath(c.chosen)));
        dialogs.shown.clear();
        dialogs.yesNoAnswers = { true };
        desktop.startedPrograms.clear();
        copyTo(places.filePath(c.chosen));

        const QDir copy(places.filePath(c.destination));
        EXPECT_EQ(dialogs.shown, QStringList { copySucceeded });
        EXPECT_EQ(desktop.startedPrograms, QStringList { copy.filePath(program) });
        for (const char *name : { "SendalixContactManager", "SendalixSMS.ini", "inglPort.tra",
                 "hashedSyncML.sml", "SendalixService.ini", "countryNameAndPrefixes.txt" })
            EXPECT_EQ(readFile(copy.filePath(name)), readFile(app.filePath(name))) << name;
        EXPECT_TRUE(QFileInfo(copy.filePath(program)).isExecutable());
        EXPECT_TRUE(QFileInfo(copy.filePath("backup")).isDir());
        EXPECT_EQ(contactsIn(copy.path()), (QStringList { "Ana", "Bruno" }));
        EXPECT_FALSE(QFileInfo::exists(copy.filePath("initialDatabase")));
    }
}

TEST_F(PortableCopyTest, CopyingAgainReplacesWhatTheFirstCopyWrote)
{
    copyTo(places.path());
    add("Carla");
    ASSERT_TRUE(writeFile(app.filePath("hashedSyncML.sml"), "newer state\r\n"));
    // A journal the first copy caught would roll the new table back when it opens.
    const QString copy = places.filePath("SendalixContactManager");
    ASSERT_TRUE(writeFile(copy + "/smsSendalixDatabase/photos.txt-journal", QByteArray(512, 'j')));
    copyTo(places.path());

    EXPECT_EQ(dialogs.shown, (QStringList { copySucceeded, copySucceeded }));
    EXPECT_EQ(readFile(copy + "/hashedSyncML.sml"), "newer state\r\n");
    EXPECT_EQ(contactsIn(copy), (QStringList { "Ana", "Bruno", "Carla" }));
    EXPECT_EQ(QDir(copy + "/smsSendalixDatabase").entryList(QDir::Files, QDir::Name),
        (QStringList { "namesGroups.txt", "photos.txt" }));
}

TEST_F(PortableCopyTest, AReadOnlyPlaceIsReportedAndTheTablesStayInUse)
{
    const ReadOnlyFolder readOnly(places.path());
    ASSERT_TRUE(readOnly.ok());
    copyTo(places.path());
    EXPECT_EQ(dialogs.shown, QStringList { "Could not create directory. Check if it is a writable medium." });
    EXPECT_TRUE(desktop.startedPrograms.isEmpty());
    add("Dora");
    EXPECT_EQ(contactsIn(app.path()), (QStringList { "Ana", "Bruno", "Dora" }));
}

TEST_F(PortableCopyTest, FailuresAfterTheFolderAreNamed)
{
    struct Case {
        const char *name;
        std::function<void(const QString &destination)> spoil;
        QString message;
    };
    const QString dataFailure = "Could not create directory for data. Check if it is a writable medium.";
    const QString writeFailure
        = "Could not write all files. Check if there is space and that it is a writable medium.";
    const std::vector<Case> cases = {
        // A folder in the place of a file or of the data folder.
        { "program file", [](const QString &d) { QDir().mkpath(d + "/inglPort.tra/x"); }, writeFailure },
        { "data folder", [](const QString &d) { writeFile(d + "/smsSendalixDatabase", "file"); },
            dataFailure },
        { "table", [](const QString &d) { QDir().mkpath(d + "/smsSendalixDatabase/photos.txt/x"); },
            writeFailure },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString place = places.filePath(c.name);
        const QString destination = place + "/SendalixContactManager";
        ASSERT_TRUE(QDir().mkpath(destination));
        c.spoil(destination);
        dialogs.shown.clear();
        dialogs.yesNoAnswers = { true };
        copyTo(place);
        EXPECT_EQ(dialogs.shown, QStringList { c.message });
        EXPECT_TRUE(desktop.startedPrograms.isEmpty());
    }
}

TEST_F(PortableCopyTest, NothingHappensWithoutAPlaceAndNothingIsOfferedWithoutData)
{
    copyTo({});
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(QDir(places.path()).isEmpty());

    // The tables' files gone from under the running program: an empty data folder.
    for (const QString &name : QDir(app.filePath("smsSendalixDatabase")).entryList(QDir::Files))
        ASSERT_TRUE(QFile::remove(app.filePath("smsSendalixDatabase/" + name)));
    dialogs.yesNoAnswers = { true };
    copyTo(places.path());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(desktop.startedPrograms.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(places.filePath("SendalixContactManager/SendalixContactManager")));
}

TEST_F(PortableCopyTest, TheStartedCopyRunsBesideTheOriginalOnItsOwnTables)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("SENDALIX_AUTOSTART", "1");
    const auto runningFrom = [](const QString &folder, QProcess &process) {
        return QTest::qWaitFor(
            [&] {
                QLocalSocket socket;
                socket.connectToServer(SingleInstance::serverNameFor(folder + "/" + program));
                return process.state() == QProcess::Running && socket.waitForConnected(200)
                    && !QFileInfo::exists(folder + "/startingUp");
            },
            20000);
    };
    QProcess original;
    original.setProcessEnvironment(env);
    original.start(app.filePath(program), {});
    ASSERT_TRUE(runningFrom(app.path(), original));

    dialogs.yesNoAnswers = { true };
    copyTo(places.path());
    ASSERT_EQ(desktop.startedPrograms.size(), 1);
    const QString copy = places.filePath("SendalixContactManager");
    QProcess started;
    started.setProcessEnvironment(env);
    started.start(desktop.startedPrograms.first(), {});
    EXPECT_TRUE(runningFrom(copy, started));
    EXPECT_EQ(original.state(), QProcess::Running);
    EXPECT_EQ(contactsIn(copy), (QStringList { "Ana", "Bruno" }));

    for (QProcess *process : { &started, &original }) {
        ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
        EXPECT_TRUE(process->waitForFinished(10000));
        EXPECT_EQ(process->exitCode(), 0);
    }
    // What the copy changes stays in the copy.
    const QString running = AppFolder::path();
    AppFolder::setPath(copy);
    {
        ContactStore copied;
        copied.OpenContactTables();
        copied.BuildMembershipCache();
        copied.BuildContactCache();
        ASSERT_TRUE(copied.AppendContact({ "Eva", "913", "351", "Portugal" }, {}));
        copied.Close();
    }
    AppFolder::setPath(running);
    EXPECT_EQ(contactsIn(copy), (QStringList { "Ana", "Bruno", "Eva" }));
    EXPECT_EQ(contactsIn(app.path()), (QStringList { "Ana", "Bruno" }));
}

TEST_F(PortableCopyTest, TheOfferSaysSoOnlyWhenThePasswordCannotTravel)
{
    const QString note
        = "The SyncML password is protected for this user on this computer: on another computer it "
          "reads as empty and must be typed again.";
    for (const bool staysBehind : { false, true }) {
        SCOPED_TRACE(staysBehind);
        QString asked;
        dialogs.shown.clear();
        dialogs.fileAnswers.push_back(places.path());
        PortableCopy({ app.path(), program, store.get(),
                         [&](const QString &settings) {
                             asked = settings;
                             return staysBehind;
                         } })
            .run();
        EXPECT_EQ(asked, places.filePath("SendalixContactManager/SendalixSMS.ini"));
        EXPECT_EQ(dialogs.shown, QStringList { staysBehind ? note + "\n\n" + copySucceeded : copySucceeded });
    }
}
