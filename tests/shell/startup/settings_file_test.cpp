/*
 * Pins down the settings format that SettingsFile reads and writes. The file has twelve
 * Windows-1252 lines, written with CRLF ends, and the ninth line holds the sync password protected
 * under a key file through PasswordProtector. The fixture writes raw bytes into a temporary folder
 * and builds a new SettingsFile for each call, so each load sees only what is on disk. Reading
 * tests start from current(), whose distinct old values show which fields a load replaced, kept or
 * cleared. Further tests cover passwords that can't be unprotected, line breaks inside values,
 * length limits, unwritable targets and a bounded read of a huge file.
 */
#include "read_only_folder.h"
#include "settings_file.h"
#include "win1252.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath("SendalixSMS.ini"); }
    PasswordProtector protector() const { return PasswordProtector(m_dir.filePath("config/settings.key")); }
    // Builds a new SettingsFile on each call, so a save and a later load share only the file on
    // disk.
    SettingsFile file() const { return SettingsFile(path(), protector()); }

    // Replaces the whole file with exact bytes and bypasses SettingsFile, so a test controls line
    // ends and encoding; an ASSERT failure here returns only from this helper.
    void writeRaw(const QByteArray &bytes) const
    {
        QFile out(path());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // Yields empty bytes when the file can't be opened, so a missing file reads like an empty one.
    QByteArray readRaw() const
    {
        QFile in(path());
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // Values as the windows hold them before reading: each shows whether reading replaced it.
    static SettingsValues current()
    {
        SettingsValues values;
        values.language = "old-language";
        values.yourIdNumber = "old-number";
        values.countryPrefix = "old-prefix";
        values.userName = "old-user";
        values.syncHost = "old-host";
        values.syncUser = "old-syncuser";
        values.syncPassword = "old-password";
        values.syncDatabase = "old-database";
        values.deviceNumber = "old-device";
        values.localIdCounter = 77;
        return values;
    }

    // Removed with its contents when the fixture is destroyed, so every test starts with no
    // settings file.
    QTemporaryDir m_dir;
};

// One read scenario: the raw file bytes and the fields expected after a load that starts from
// current().
struct ReadCase {
    const char *name;
    QByteArray content;
    QStringList texts; // language, number, prefix, user, host, sync user, password, database, device
    int counter;
};

// Flattens the nine text fields into one list, so a single EXPECT_EQ compares them all and a
// failure shows the differing index; tabIndex and localIdCounter are left out.
QStringList textsOf(const SettingsValues &v)
{
    return { v.language, v.yourIdNumber, v.countryPrefix, v.userName, v.syncHost, v.syncUser, v.syncPassword,
        v.syncDatabase, v.deviceNumber };
}

}

// Lines map in order to language, tab index, a fixed number, id number, prefix, user, host, sync
// user, password, database, device and counter. When lines run out, device and counter are cleared
// but the other texts keep their old values. Letters where a number belongs stop the read and keep
// every field not yet read, device and counter included.
TEST_F(SettingsFileTest, ReadsByTheOldLineAndNumberRules)
{
    const QStringList old = textsOf(current());
    // Number lines are read like whitespace-skipping number input. When line two is empty, the tab
    // index takes 14540253 from line three, that line's number takes 555, the id number gets 351
    // and the prefix runs out. A number followed by words drops the rest of its line.
    const std::vector<ReadCase> cases = {
        { "all twelve lines",
            "Portuguese\r\n1\r\n14540253\r\n912345678\r\n351\r\nmaria\r\nsync.example."
            "org\r\nsu\r\npw\r\ncontacts\r\n"
            "42\r\n-3\r\n",
            { "Portuguese", "912345678", "351", "maria", "sync.example.org", "su", "pw", "contacts", "42" },
            -3 },
        { "only the first five lines", "English\r\n0\r\n14540253\r\n555\r\n351\r\n",
            { "English", "555", "351", old[3], old[4], old[5], old[6], old[7], "" }, 0 },
        { "letters where line 2 holds a number stop reading at once",
            "Portuguese\r\nabc\r\n1\r\n555\r\n351\r\n",
            { "Portuguese", old[1], old[2], old[3], old[4], old[5], old[6], old[7], old[8] }, 77 },
        { "an empty number line takes the number from the next line and shifts the rest",
            "English\r\n\r\n14540253\r\n555\r\n351\r\n",
            { "English", "351", old[2], old[3], old[4], old[5], old[6], old[7], "" }, 0 },
        { "a number followed by other words on its line", "English\r\n2 tabs\r\n14540253 grey\r\n555\r\n",
            { "English", "555", old[2], old[3], old[4], old[5], old[6], old[7], "" }, 0 },
        { "a bad counter keeps the counter and what was read before",
            "English\r\n0\r\n0\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\ndevice\r\nmany\r\n",
            { "English", "a", "b", "c", "d", "e", "f", "g", "device" }, 77 },
        { "blanks around values stay, line ends of every kind", "English\n0\r0\r\n 555 \n+351\r\n",
            { "English", " 555 ", "+351", old[3], old[4], old[5], old[6], old[7], "" }, 0 },
        { "a last line without its line end",
            "English\r\n0\r\n0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9",
            { "English", "1", "2", "3", "4", "5", "6", "7", "8" }, 9 },
        { "an empty file", "", { "", old[1], old[2], old[3], old[4], old[5], old[6], old[7], "" }, 0 },
        { "Windows-1252 letters", "Portugu\xeas\r\n0\r\n0\r\n\r\n\r\nJos\xe9 \x80\r\n",
            { QString::fromUtf8("Português"), "", "", QString::fromUtf8("José €"), old[4], old[5], old[6],
                old[7], "" },
            0 },
    };
    // Every case reuses one path: writeRaw truncates the file and current() resets the values, so
    // no case leaks into the next.
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        writeRaw(c.content);
        SettingsValues values = current();
        EXPECT_TRUE(file().load(values));
        EXPECT_EQ(textsOf(values), c.texts);
        EXPECT_EQ(values.localIdCounter, c.counter);
    }
}

// load returns false and changes no field. An empty file is different: it loads successfully and
// clears language, device and counter.
TEST_F(SettingsFileTest, MissingFileIsNotReadAndChangesNothing)
{
    SettingsValues values = current();
    EXPECT_FALSE(file().load(values));
    EXPECT_EQ(textsOf(values), textsOf(current()));
    EXPECT_EQ(values.localIdCounter, 77);
}

TEST_F(SettingsFileTest, WritesTwelveCrLfLinesWithThePasswordProtected)
{
    SettingsValues values;
    values.language = "Portuguese";
    values.tabIndex = 2;
    values.yourIdNumber = " 912 ";
    values.countryPrefix = "351";
    values.userName = QString::fromUtf8("João");
    values.syncHost = "https://sync.example.org/";
    values.syncUser = "su";
    values.syncPassword = "secret-pw";
    values.syncDatabase = "card";
    values.deviceNumber = "1234";
    values.localIdCounter = -7;
    ASSERT_TRUE(file().save(values));

    const QByteArray bytes = readRaw();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), 12);
    // Equal counts of LF and CRLF mean no bare LF ends any line.
    EXPECT_EQ(bytes.count('\n'), 12);
    EXPECT_FALSE(bytes.contains("secret-pw"));
    // Decoding and splitting the bytes here checks the layout apart from SettingsFile's own
    // reader.
    const QStringList lines = Win1252::splitLines(Win1252::decode(bytes));
    ASSERT_EQ(lines.size(), 12);
    // Line two holds tabIndex and line three the fixed 14540253, and textsOf covers neither.
    EXPECT_EQ(lines.mid(0, 8),
        (QStringList { "Portuguese", "2", "14540253", " 912 ", "351", QString::fromUtf8("João"),
            "https://sync.example.org/", "su" }));
    // The ninth line carries the marker prefix instead of the clear password.
    EXPECT_TRUE(lines[8].startsWith(PasswordProtector::marker));
    EXPECT_EQ(lines.mid(9), (QStringList { "card", "1234", "-7" }));

    // The load undoes the protection, giving back 'secret-pw' and the spaces around ' 912 '.
    SettingsValues again;
    ASSERT_TRUE(file().load(again));
    EXPECT_EQ(textsOf(again), textsOf(values));
    EXPECT_EQ(again.localIdCounter, -7);
}

TEST_F(SettingsFileTest, ClearTextPasswordOfAnOlderFileIsTakenAndWrittenProtected)
{
    const QString typed = QString::fromUtf8("Senha-çã");
    // An older file with the password in clear text on line nine, encoded as Windows-1252.
    writeRaw("English\r\n0\r\n0\r\n\r\n\r\n\r\nhost\r\nuser\r\n" + Win1252::encode(typed)
        + "\r\ndb\r\n5\r\n9\r\n");
    SettingsValues values;
    ASSERT_TRUE(file().load(values));
    EXPECT_EQ(values.syncPassword, typed);

    // Saving protects the password: its clear bytes disappear from the file, while a reload still
    // yields the same text and the other fields.
    ASSERT_TRUE(file().save(values));
    const QByteArray bytes = readRaw();
    EXPECT_FALSE(bytes.contains(Win1252::encode(typed)));
    EXPECT_TRUE(Win1252::splitLines(Win1252::decode(bytes)).value(8).startsWith(PasswordProtector::marker));

    SettingsValues reread;
    ASSERT_TRUE(file().load(reread));
    EXPECT_EQ(reread.syncPassword, typed);
    EXPECT_EQ(reread.syncHost, "host");
    EXPECT_EQ(reread.localIdCounter, 9);
}

TEST_F(SettingsFileTest, PasswordThatCannotBeUnprotectedReadsEmpty)
{
    SettingsValues values;
    values.syncPassword = "pw";
    // Protected under a key at another path, so this fixture's protector can't unprotect it.
    ASSERT_TRUE(
        SettingsFile(path(), PasswordProtector(m_dir.filePath("other-user/settings.key"))).save(values));
    values.syncPassword = "kept?";
    // The password reads as empty; it neither keeps the earlier value nor fails the load.
    ASSERT_TRUE(file().load(values));
    EXPECT_EQ(values.syncPassword, "");

    // A marker followed by text that isn't base64 is treated the same way.
    const QByteArray damaged = QByteArray("English\r\n0\r\n0\r\n\r\n\r\n\r\n\r\n\r\n")
        + PasswordProtector::marker + "not base64!\r\n";
    writeRaw(damaged);
    values.syncPassword = "kept?";
    ASSERT_TRUE(file().load(values));
    EXPECT_EQ(values.syncPassword, "");
}

TEST_F(SettingsFileTest, LineBreaksInsideAValueDoNotShiftLaterLines)
{
    SettingsValues values;
    values.userName = "two\r\nlines";
    values.deviceNumber = "77";
    ASSERT_TRUE(file().save(values));
    SettingsValues again;
    ASSERT_TRUE(file().load(again));
    // The CR and the LF inside the value each become a space, so 'two\r\nlines' comes back with
    // two spaces and the device stays on its own line.
    EXPECT_EQ(again.userName, "two  lines");
    EXPECT_EQ(again.deviceNumber, "77");
}

TEST_F(SettingsFileTest, UnwritableFileReportsWhy)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("SendalixSMS.ini")); // a folder where the file should be
    QString error;
    // save returns false and fills the optional error text.
    EXPECT_FALSE(file().save(SettingsValues(), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(SettingsFileTest, AWritableFileInAReadOnlyFolderIsWrittenInPlace)
{
    writeRaw("English\r\n");
    SettingsValues values;
    values.userName = "maria";
    const ReadOnlyFolder readOnly(m_dir.path());
    ASSERT_TRUE(readOnly.ok());
    QString error;
    // With the folder read-only, no new file can be created beside the settings, yet the existing
    // writable file must still take the save; any error text goes into the failure message.
    EXPECT_TRUE(file().save(values, &error)) << error.toStdString();
    // Index 5 is the sixth line, the user name.
    EXPECT_EQ(Win1252::splitLines(Win1252::decode(readRaw())).value(5), "maria");
}

TEST_F(SettingsFileTest, APasswordNoKeyCanProtectKeepsItsLineAsRead)
{
    // The key would live under a plain file, where no folder can be made.
    writeRaw("not a folder");
    // The key path lies below the plain file written above, so no key can be created there; the
    // values go to a separate file path()+"-values".
    const SettingsFile keyless(path() + "-values", PasswordProtector(path() + "/settings.key"));
    // A line protected under the fixture's working key, used as already-protected input.
    const QByteArray protectedLine = protector().protect("pw").value().toUtf8();
    struct Case {
        const char *name;
        QByteArray line9;
    };
    for (const Case &c :
        { Case { "clear text of an older file", "clear-pw" }, Case { "protected", protectedLine } }) {
        SCOPED_TRACE(c.name);
        QFile in(keyless.path());
        ASSERT_TRUE(in.open(QIODevice::WriteOnly));
        in.write("English\r\n0\r\n0\r\n\r\n\r\n\r\nhost\r\nuser\r\n" + c.line9 + "\r\ndb\r\n5\r\n9\r\n");
        in.close();
        SettingsValues values;
        ASSERT_TRUE(keyless.load(values));
        // The password changes, but with no usable key the save writes line nine back exactly as
        // it was loaded and reports this through keptAsRead.
        values.syncPassword = "typed-later";

        bool keptAsRead = false;
        ASSERT_TRUE(keyless.save(values, nullptr, &keptAsRead));
        EXPECT_TRUE(keptAsRead);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        // Splitting on LF only leaves each line its CR, hence the "\r" in the expected lines.
        const QList<QByteArray> lines = in.readAll().split('\n');
        in.close();
        EXPECT_EQ(lines.value(8), c.line9 + "\r");
        EXPECT_EQ(lines.value(6), "host\r");
    }

    SettingsValues empty;
    // keptAsRead is preset to true, so the check shows that save clears it for values with no
    // password and no line read.
    bool keptAsRead = true;
    ASSERT_TRUE(keyless.save(empty, nullptr, &keptAsRead));
    EXPECT_FALSE(keptAsRead);
}

TEST_F(SettingsFileTest, ValuesLongerThanALineEditsDefaultRoundTrip)
{
    SettingsValues values;
    values.userName = QString(40000, 'u');
    values.syncHost = QString(SettingsFile::maxValueLength, 'h');
    // A non-ASCII character fills the password to exactly maxPasswordLength, the longest a
    // password may be.
    values.syncPassword = QString(SettingsFile::maxPasswordLength, QChar(0x00E7));
    values.deviceNumber = "7";
    ASSERT_TRUE(file().save(values));
    SettingsValues again;
    ASSERT_TRUE(file().load(again));
    EXPECT_EQ(textsOf(again), textsOf(values));

    // A longer password in clear text is cut to what its field takes, so its protected form fits.
    writeRaw("English\r\n0\r\n0\r\n\r\n\r\n\r\n\r\n\r\n" + QByteArray(100000, 'p') + "\r\ndb\r\n");
    ASSERT_TRUE(file().load(values));
    // Of 100000 clear bytes only the first maxPasswordLength characters load, so the protected
    // line written next stays within the file's limits.
    EXPECT_EQ(values.syncPassword, QString(SettingsFile::maxPasswordLength, 'p'));
    ASSERT_TRUE(file().save(values));
    ASSERT_TRUE(file().load(again));
    EXPECT_EQ(textsOf(again), textsOf(values));
}

namespace {

// Reads one field of /proc/self/status, such as VmRSS or VmHWM, and takes the first number after
// the label in kB; returns -1 when the file can't be opened or the label is absent.
qint64 statusKiB(const char *field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

}

TEST_F(SettingsFileTest, AHugeFileIsReadOnlyAsFarAsTwelveLinesReach)
{
    // A valid start, then a 300 MB sixth line (a sparse file: zero bytes, no line end).
    writeRaw("Portuguese\r\n0\r\n0\r\n912\r\n351\r\n");
    {
        QFile out(path());
        ASSERT_TRUE(out.open(QIODevice::ReadWrite));
        ASSERT_TRUE(out.resize(300LL * 1024 * 1024));
    }
    // The peak memory is measured from here on.
    QFile clearRefs("/proc/self/clear_refs");
    ASSERT_TRUE(clearRefs.open(QIODevice::WriteOnly));
    // Writing this to clear_refs resets the process's peak resident size, so VmHWM below covers
    // only the load.
    clearRefs.write("5");
    clearRefs.close();
    const qint64 before = statusKiB("VmRSS:");

    QElapsedTimer clock;
    clock.start();
    SettingsValues values = current();
    ASSERT_TRUE(file().load(values));
    // firstLine reads just the language line of the same file.
    EXPECT_EQ(SettingsFile::firstLine(path()), "Portuguese");
    // Two seconds and under 100 MiB (100 * 1024 KiB) of added peak memory show the 300 MB line is
    // never held whole.
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_LT(statusKiB("VmHWM:") - before, 100 * 1024);

    EXPECT_EQ(values.language, "Portuguese");
    EXPECT_EQ(values.countryPrefix, "351");
    // Line six is cut at maxLineBytes and no later line is found, so syncHost keeps its old value.
    EXPECT_EQ(values.userName.size(), SettingsFile::maxLineBytes);
    EXPECT_EQ(values.syncHost, "old-host");
}

TEST_F(SettingsFileTest, OnlyAProtectedPasswordStaysBehindOnACopy)
{
    SettingsValues values;
    values.syncPassword = "pw";
    ASSERT_TRUE(file().save(values));
    // Only a password saved through the protector counts; clear text, a file too short to reach
    // line nine, and a missing file do not.
    EXPECT_TRUE(PasswordStaysBehind(path()));
    writeRaw("English\r\n0\r\n0\r\n\r\n\r\n\r\n\r\n\r\nclear-pw\r\n");
    EXPECT_FALSE(PasswordStaysBehind(path()));
    writeRaw("English\r\n");
    EXPECT_FALSE(PasswordStaysBehind(path()));
    EXPECT_FALSE(PasswordStaysBehind(m_dir.filePath("missing.ini")));
}
