// Copies a real program folder (the program, its data files and open contact tables) the way the
// "Copy program and data" button does, and starts the copy.
#include "app_folder.h"
#include "contact_store.h"
#include "demo_service_process.h"
#include "fake_desktop.h"
#include "portable_copy.h"
#include "read_only_folder.h"
#include "scripted_dialogs.h"
#include "service_client.h"
#include "single_instance.h"
#include "stored_contact_names.h"
#include "temp_app_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

// The program file's name; the copy's own folder is named after it too.
const QString program = QStringLiteral("SendalixContactManager");
// The exact text shown after a good copy, compared whole in several tests.
const QString copySucceeded = QStringLiteral("Copy successful. Want to execute from new directory for test?");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing file reads as "(missing)", so a failure message shows the file was absent rather
    // than empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class PortableCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program folder gets the real binary, its two data files, settings whose first line
        // is English, a sync file, service settings and the certificate those settings look for.
        ASSERT_TRUE(QFile::copy(QStringLiteral(SENDALIX_BINARY), app.filePath(program)));
        for (const char *name : { "inglPort.tra", "countryNameAndPrefixes.txt" })
            ASSERT_TRUE(QFile::copy(QStringLiteral(SENDALIX_DATA_DIR "/") + name, app.filePath(name)));
        // The disk file says English and writeSettings writes Portuguese, so a test can tell which
        // of the two the copy received.
        ASSERT_TRUE(writeFile(app.filePath("SendalixSMS.ini"),
            "English\r\n0\r\n14540253\r\n912\r\n351\r\nmaria\r\n\r\n\r\n\r\n\r\n7\r\n3\r\n"));
        ASSERT_TRUE(writeFile(app.filePath("hashedSyncML.sml"), "sync state\r\n"));
        ASSERT_TRUE(writeFile(app.filePath("SendalixService.ini"), "[General]\n"));
        // Where the default service settings look for the service's certificate.
        ASSERT_TRUE(QDir().mkpath(app.filePath("demo-service-data")));
        ASSERT_TRUE(writeFile(app.filePath("demo-service-data/certificate.pem"), "certificate\n"));
        // The order used everywhere in this file: open the tables, build both caches, then append.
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
        // The queued path is what the folder chooser returns; an empty path is how a test makes no
        // choice.
        dialogs.fileAnswers.push_back(chosen);
        // No password check is passed, and the copy's settings are written through writeSettings.
        PortableCopy({ app.path(), program, store.get(), nullptr, writeSettings() }).run();
    }

    // Stands in for the running program's settings: the language it runs in, written on request.
    std::function<bool(const QString &)> writeSettings()
    {
        return [this](const QString &path) {
            // With settingsWritten false, the writer fails and writes nothing, which the failure
            // tests rely on.
            return settingsWritten
                && writeFile(
                    path, "Portuguese\r\n0\r\n14540253\r\n912\r\n351\r\nmaria\r\n\r\n\r\n\r\n\r\n7\r\n3\r\n");
        };
    }

    // Adds a contact to the tables of another program folder, as the program there does.
    static void addContactIn(const QString &folder, const QString &name)
    {
        const QString running = AppFolder::path();
        // The store opens its tables in AppFolder's folder, so the path is switched around the
        // inner block. The block ends the store before the path is set back.
        AppFolder::setPath(folder);
        {
            ContactStore other;
            other.OpenContactTables();
            other.BuildMembershipCache();
            other.BuildContactCache();
            EXPECT_TRUE(other.AppendContact({ name, "913", "351", "Portugal" }, {}));
            other.Close();
        }
        AppFolder::setPath(running);
    }

    bool settingsWritten = true;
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
    // A chosen path that already contains the program's exact name is used as it is. Any other
    // path gets a subfolder with that name, and the lowercase name does not count.
    for (const Case &c : { Case { "medium", "medium/SendalixContactManager" },
             Case { "apps/SendalixContactManager/old", "apps/SendalixContactManager/old" },
             Case { "sendalixcontactmanager", "sendalixcontactmanager/SendalixContactManager" } }) {
        SCOPED_TRACE(c.chosen);
        ASSERT_TRUE(QDir().mkpath(places.filePath(c.chosen)));
        dialogs.shown.clear();
        // Yes to starting the copy, so the desktop is asked to run the copied program.
        dialogs.yesNoAnswers = { true };
        desktop.startedPrograms.clear();
        copyTo(places.filePath(c.chosen));

        const QDir copy(places.filePath(c.destination));
        EXPECT_EQ(dialogs.shown, QStringList { copySucceeded });
        EXPECT_EQ(desktop.startedPrograms, QStringList { copy.filePath(program) });
        for (const char *name : { "SendalixContactManager", "inglPort.tra", "hashedSyncML.sml",
                 "SendalixService.ini", "countryNameAndPrefixes.txt", "demo-service-data/certificate.pem" })
            EXPECT_EQ(readFile(copy.filePath(name)), readFile(app.filePath(name))) << name;
        // The settings in use, not the older file on disk: the copy starts in the same language.
        EXPECT_TRUE(readFile(copy.filePath("SendalixSMS.ini")).startsWith("Portuguese\r\n"));
        // No entry with ".copy" in its name, hidden ones included, remains once the copy is done.
        EXPECT_EQ(QDir(copy.path())
                      .entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot)
                      .filter(".copy"),
            QStringList());
        EXPECT_TRUE(QFileInfo(copy.filePath(program)).isExecutable());
        EXPECT_TRUE(QFileInfo(copy.filePath("backup")).isDir());
        // The copy holds the two contacts from SetUp, with no initialDatabase file beside them.
        EXPECT_EQ(StoredContactNames(copy.path()), (QStringList { "Ana", "Bruno" }));
        EXPECT_FALSE(QFileInfo::exists(copy.filePath("initialDatabase")));
    }
}

// A copy whose contacts changed since it was made is replaced only when the user agrees, and its
// tables are kept aside; a copy that holds the same contacts is refreshed without a question.
TEST_F(PortableCopyTest, CopyingAgainOverAChangedCopyAsksAndKeepsItsTables)
{
    const QString copy = places.filePath("SendalixContactManager");
    copyTo(places.path());
    ASSERT_EQ(StoredContactNames(copy), (QStringList { "Ana", "Bruno" }));
    // Both sides now hold three contacts but not the same ones, so the counts alone cannot tell
    // them apart.
    addContactIn(copy, "Eva");
    add("Carla");
    // A newer sync file in the original shows whether the rest of the copy was replaced as well.
    ASSERT_TRUE(writeFile(app.filePath("hashedSyncML.sml"), "newer state\r\n"));
    // A journal left in the copy would roll the new table back when it opens.
    ASSERT_TRUE(writeFile(copy + "/smsSendalixDatabase/photos.txt-journal", QByteArray(512, 'j')));
    const QString question = QDir::toNativeSeparators(copy)
        + " already holds contact tables that differ from the ones being copied: 3 contacts there, 3 here. "
          "Replace them? The tables there are kept in ";

    dialogs.shown.clear();
    // Without a yes, the copy there is left whole: its tables keep Eva and its sync file stays the
    // older one.
    copyTo(places.path());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.first().startsWith(question)) << qPrintable(dialogs.shown.first());
    EXPECT_EQ(StoredContactNames(copy), (QStringList { "Ana", "Bruno", "Eva" }));
    EXPECT_EQ(readFile(copy + "/hashedSyncML.sml"), "sync state\r\n");

    dialogs.shown.clear();
    // Yes to replacing the tables, no to starting the copy.
    dialogs.yesNoAnswers = { true, false };
    copyTo(places.path());
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown.value(1), copySucceeded);
    EXPECT_EQ(StoredContactNames(copy), (QStringList { "Ana", "Bruno", "Carla" }));
    EXPECT_EQ(readFile(copy + "/hashedSyncML.sml"), "newer state\r\n");
    // The journal is gone, so the new tables open as they were copied.
    EXPECT_EQ(QDir(copy + "/smsSendalixDatabase").entryList(QDir::Files, QDir::Name),
        (QStringList { "namesGroups.txt", "photos.txt" }));
    const QStringList kept = QDir(copy + "/backup").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(kept.size(), 1);
    // The question ends with the backup folder's path. That folder keeps only the replaced data
    // folder, holding the old contacts.
    EXPECT_TRUE(
        dialogs.shown.first().endsWith(QDir::toNativeSeparators(copy + "/backup/" + kept.first()) + "."));
    EXPECT_EQ(StoredContactNames(copy + "/backup/" + kept.first()), (QStringList { "Ana", "Bruno", "Eva" }));
    EXPECT_EQ(QDir(copy + "/backup/" + kept.first()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList { "smsSendalixDatabase" });

    dialogs.shown.clear();
    // The copy now matches the original, so there is no question and no second backup.
    copyTo(places.path());
    EXPECT_EQ(dialogs.shown, QStringList { copySucceeded });
    EXPECT_EQ(QDir(copy + "/backup").entryList(QDir::Dirs | QDir::NoDotAndDotDot), kept);
}

// Whatever fails, the destination is left as it was: a new one goes again, an existing one keeps
// every file it had.
TEST_F(PortableCopyTest, AFailedCopyLeavesTheDestinationAsItWas)
{
    settingsWritten = false;
    ASSERT_TRUE(QDir().mkpath(places.filePath("fresh")));
    // The settings writer fails on a new destination, and none of the program is left there.
    copyTo(places.filePath("fresh"));
    EXPECT_EQ(dialogs.shown,
        QStringList {
            "Could not write all files. Check if there is space and that it is a writable medium." });
    EXPECT_FALSE(QFileInfo::exists(places.filePath("fresh/SendalixContactManager")));

    settingsWritten = true;
    const QString copy = places.filePath("SendalixContactManager");
    copyTo(places.path());
    addContactIn(copy, "Eva");
    add("Carla");
    // Every file under the copy, hidden ones too, with its SHA-256, sorted so the listing order
    // does not matter.
    const auto snapshot = [&] {
        QStringList files;
        QDirIterator it(copy, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files << path + ' '
                    + QString::fromLatin1(
                        QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex());
        }
        files.sort();
        return files;
    };
    const QStringList before = snapshot();
    // The data folder is read-only in both rounds. In the first the settings fail as well; in the
    // second only the tables cannot be replaced. Either way every file keeps its bytes and nothing
    // is started.
    for (const bool writable : { false, true }) {
        SCOPED_TRACE(writable ? "tables cannot be replaced" : "settings cannot be written");
        dialogs.shown.clear();
        dialogs.yesNoAnswers = { true };
        settingsWritten = writable;
        const ReadOnlyFolder data(copy + "/smsSendalixDatabase");
        ASSERT_TRUE(data.ok());
        copyTo(places.path());
        EXPECT_EQ(dialogs.shown.last(),
            "Could not write all files. Check if there is space and that it is a writable medium.");
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(desktop.startedPrograms.isEmpty());
    }
}

TEST_F(PortableCopyTest, AReadOnlyPlaceIsReportedAndTheTablesStayInUse)
{
    // Nothing can be created in the chosen place.
    const ReadOnlyFolder readOnly(places.path());
    ASSERT_TRUE(readOnly.ok());
    copyTo(places.path());
    EXPECT_EQ(dialogs.shown, QStringList { "Could not create directory. Check if it is a writable medium." });
    EXPECT_TRUE(desktop.startedPrograms.isEmpty());
    // The running tables still take a new contact after the failure.
    add("Dora");
    EXPECT_EQ(StoredContactNames(app.path()), (QStringList { "Ana", "Bruno", "Dora" }));
}

// A file where the data folder belongs: nothing of the copy is put in place.
TEST_F(PortableCopyTest, AFileInThePlaceOfTheDataFolderFailsTheWholeCopy)
{
    const QString destination = places.filePath("SendalixContactManager");
    ASSERT_TRUE(QDir().mkpath(destination));
    // A plain file carries the data folder's name, so the tables cannot be put there.
    ASSERT_TRUE(writeFile(destination + "/smsSendalixDatabase", "file"));
    dialogs.yesNoAnswers = { true };
    copyTo(places.path());
    EXPECT_EQ(dialogs.shown,
        QStringList {
            "Could not write all files. Check if there is space and that it is a writable medium." });
    // The destination still holds only that file; nothing else of the copy was put in place.
    EXPECT_EQ(QDir(destination).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList { "smsSendalixDatabase" });
    EXPECT_TRUE(desktop.startedPrograms.isEmpty());
}

// The running installation's own folder is named, and nothing in it changes.
TEST_F(PortableCopyTest, CopyingOntoTheRunningProgramsFolderSaysSo)
{
    const QString own = places.filePath("SendalixContactManager");
    ASSERT_TRUE(QDir().mkpath(own));
    ASSERT_TRUE(writeFile(own + "/SendalixSMS.ini", "English\r\n"));
    dialogs.fileAnswers.push_back(places.path());
    // The chosen place is the parent of the running program's folder, so the destination would be
    // that folder itself.
    PortableCopy({ own, program, nullptr, nullptr, writeSettings() }).run();
    EXPECT_EQ(dialogs.shown,
        QStringList { "The program runs from " + QDir::toNativeSeparators(own)
            + ": choose another place for the copy." });
    EXPECT_EQ(readFile(own + "/SendalixSMS.ini"), "English\r\n");
}

TEST_F(PortableCopyTest, NothingHappensWithoutAPlaceAndNothingIsOfferedWithoutData)
{
    // With no folder chosen there is no dialog and nothing is created.
    copyTo({});
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(QDir(places.path()).isEmpty());

    // The tables' files gone from under the running program: an empty data folder.
    for (const QString &name : QDir(app.filePath("smsSendalixDatabase")).entryList(QDir::Files))
        ASSERT_TRUE(QFile::remove(app.filePath("smsSendalixDatabase/" + name)));
    dialogs.yesNoAnswers = { true };
    // With the table files removed there is no message at all, not even a failure one.
    copyTo(places.path());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(desktop.startedPrograms.isEmpty());
    // Without tables the copy is not worth starting; none of it stays.
    EXPECT_FALSE(QFileInfo::exists(places.filePath("SendalixContactManager")));
}

TEST_F(PortableCopyTest, TheStartedCopyRunsBesideTheOriginalOnItsOwnTables)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Offscreen Qt needs no display, and a private config folder keeps these runs apart from the
    // user's settings.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("SENDALIX_AUTOSTART", "1");
    // Running means three things: the process is alive, its single-instance server for that
    // program path accepts a connection, and its startingUp file is gone. This is checked for up
    // to 20 seconds.
    const auto runningFrom = [](const QString &folder, QProcess &process) {
        return QTest::qWaitFor(
            [&] {
                QLocalSocket socket;
                // The server name is looked up by the program's full path, so the copy and the
                // original are checked apart.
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
    EXPECT_EQ(StoredContactNames(copy), (QStringList { "Ana", "Bruno" }));

    // Each process must end on SIGTERM with exit code 0 within 10 seconds.
    for (QProcess *process : { &started, &original }) {
        ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
        EXPECT_TRUE(process->waitForFinished(10000));
        EXPECT_EQ(process->exitCode(), 0);
    }
    // What the copy changes stays in the copy.
    const QString running = AppFolder::path();
    // A contact added through the copy's folder, once neither program runs, must show up only
    // there.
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
    EXPECT_EQ(StoredContactNames(copy), (QStringList { "Ana", "Bruno", "Eva" }));
    EXPECT_EQ(StoredContactNames(app.path()), (QStringList { "Ana", "Bruno" }));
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
                         },
                         writeSettings() })
            .run();
        EXPECT_EQ(asked, places.filePath("SendalixContactManager/SendalixSMS.ini"));
        EXPECT_EQ(dialogs.shown, QStringList { staysBehind ? note + "\n\n" + copySucceeded : copySucceeded });
    }
}

// The copy reaches the service as the original does: the certificate the default service settings
// name travels with it.
TEST_F(PortableCopyTest, TheCopySignsInToTheServiceAsTheOriginalDoes)
{
    // A demo service that knows one user with one password.
    DemoServiceProcess service({ "ana:segredo1" });
    ASSERT_TRUE(service.running()) << qPrintable(service.error());
    ASSERT_TRUE(writeFile(app.filePath("SendalixService.ini"),
        "[General]\nServiceBaseUrl=" + service.baseUrl().toUtf8() + "\n"));
    ASSERT_TRUE(QFile::remove(app.filePath("demo-service-data/certificate.pem")));
    // The certificate the service really uses replaces the one SetUp wrote, so a login from the
    // copy works only if that file travelled with it.
    ASSERT_TRUE(QFile::copy(service.certificatePath(), app.filePath("demo-service-data/certificate.pem")));
    copyTo(places.path());
    const QString copy = places.filePath("SendalixContactManager");
    ASSERT_TRUE(QFileInfo::exists(copy + "/demo-service-data/certificate.pem"));

    const QString running = AppFolder::path();
    for (const QString &folder : { app.path(), copy }) {
        SCOPED_TRACE(qPrintable(folder));
        AppFolder::setPath(folder);
        ServiceClient client;
        // The same login is sent from the original folder and then from the copy's, and both must
        // succeed.
        const ServiceClient::Result result = client.SendServiceRequest(QStringLiteral("LOGIN"),
            { { 2, QStringLiteral("ana") }, { 3, QStringLiteral("segredo1") },
                { 8, QStringLiteral("DO NOT GENERATE MENU") } });
        EXPECT_TRUE(result.ok);
        EXPECT_FALSE(result.body.contains(QStringLiteral("Login failed"))) << qPrintable(result.body);
    }
    AppFolder::setPath(running);
}
