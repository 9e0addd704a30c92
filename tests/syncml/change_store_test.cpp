/*
 * Tests ChangeStore's record file. The cases cover host-key normalising, the exact on-disk format
 * and round trips, whole-key lookup and removal, change tracking, the UID-to-local-id table,
 * non-ASCII text, line breaks inside keys, failed saves, and the journal written by
 * SaveChangesSoFar. Each fixture test runs in a TempAppFolder, and the file at storePath() in that
 * folder is what a ChangeStore built without a path reads and writes. Records carry over only
 * through a save and a later ChangeStore that reopens the folder.
 */
#include "change_store.h"
#include "qt_printers.h"
#include "temp_app_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Empty when the file cannot be opened, so a missing file and an empty one compare alike.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT inside this void helper only returns from the helper; the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class ChangeStoreTest : public ::testing::Test {
protected:
    QString storePath() const { return m_folder.filePath(ChangeStore::fileName); }

    TempAppFolder m_folder;
};

}

// Each key is lower-cased, with the leading scheme and trailing blanks dropped. The third case
// shows that only the first scheme and the blank after it go, and the later "://" stays.
TEST(ChangeStoreHostKey, DropsSchemeAndCase)
{
    const struct {
        const char *address;
        const char *key;
    } cases[] = {
        { "http://Sync.Example.test/Sync", "sync.example.test/sync" },
        { "HTTPS://sync.example.test/sync ", "sync.example.test/sync" },
        { "https:// a://b", "a://b" },
        { "sync.example.test", "sync.example.test" },
    };
    for (const auto &test : cases)
        EXPECT_EQ(ChangeStore::HostKey(test.address), test.key) << test.address;
    // A local item key wraps the host key and the id as LOCURI=<host>+<id>END;.
    EXPECT_EQ(ChangeStore::LocalItemKey("http://H/s", "12"), "LOCURI=h/s+12END;");
}

TEST_F(ChangeStoreTest, WritesRecordsAsLinesAndReadsThemBackInOrder)
{
    {
        // Scoped so the store is gone before the file is read, showing that the file holds only
        // what SaveChangeStore wrote.
        ChangeStore store;
        store.StoreRecord(ChangeStore::localItemKind, ChangeStore::LocalItemKey("http://h/s", "1"), "UID-A");
        store.StoreRecord(ChangeStore::lastSyncKind, "http://h/s+lastsync=", "2026-12-14 11:00:00");
        store.StoreRecord(ChangeStore::anchorKind, "http://h/scontactsNEXTenviado=", "");
        ASSERT_TRUE(store.SaveChangeStore());
    }
    // Each record is kind, key and value separated by single blanks and ended by CRLF, in the
    // order stored. An empty value still leaves its blank.
    EXPECT_EQ(fileBytes(storePath()),
        "SMLLOURI LOCURI=h/s+1END; UID-A\r\n"
        "SyncMLda http://h/s+lastsync= 2026-12-14 11:00:00\r\n"
        "SyncMLen http://h/scontactsNEXTenviado= \r\n");
    ChangeStore next;
    EXPECT_EQ(next.records(),
        QStringList({ "SMLLOURI LOCURI=h/s+1END; UID-A", "SyncMLda http://h/s+lastsync= 2026-12-14 11:00:00",
            "SyncMLen http://h/scontactsNEXTenviado= " }));
    // An empty stored value and an absent record both read as empty.
    EXPECT_EQ(next.LookupRecord(ChangeStore::anchorKind, "http://h/scontactsNEXTenviado="), "");
}

TEST_F(ChangeStoreTest, ItemOneAndItemTenAreDistinctAndTheFirstMatchWins)
{
    // Lookups match the whole key: src+1 does not match src+10 or the prefix src+. The kind is
    // case-sensitive, and of two lines with the same key the first is found.
    writeFile(storePath(), "SOURCURI src+10 L10\r\nSOURCURI src+1 L1\r\nSOURCURI src+1 later\r\n");
    ChangeStore store;
    EXPECT_EQ(store.LookupRecord(ChangeStore::serverItemKind, "src+1"), "L1");
    EXPECT_EQ(store.LookupRecord(ChangeStore::serverItemKind, "src+10"), "L10");
    EXPECT_EQ(store.LookupRecord(ChangeStore::serverItemKind, "src+"), "");
    EXPECT_EQ(store.LookupRecord("sourcuri", "src+1"), "");

    // Storing over a repeated key replaces only the first line; removal reports whether anything
    // was there.
    store.StoreRecord(ChangeStore::serverItemKind, "src+1", "L1b");
    EXPECT_TRUE(store.RemoveRecord(ChangeStore::serverItemKind, "src+10"));
    EXPECT_FALSE(store.RemoveRecord(ChangeStore::serverItemKind, "src+10"));
    EXPECT_EQ(store.records(), QStringList({ "SOURCURI src+1 L1b", "SOURCURI src+1 later" }));
}

TEST_F(ChangeStoreTest, WritesNothingUnlessSomethingChanged)
{
    {
        // Looking up and saving with nothing stored creates no file.
        ChangeStore store;
        EXPECT_EQ(store.LookupRecord(ChangeStore::anchorKind, "x"), "");
        EXPECT_TRUE(store.SaveChangeStore());
    }
    EXPECT_FALSE(QFileInfo::exists(storePath()));

    writeFile(storePath(), "SyncMLen k v\r\n");
    ChangeStore store;
    // Storing the value already present leaves changed() false.
    store.StoreRecord(ChangeStore::anchorKind, "k", "v");
    EXPECT_FALSE(store.changed());
    store.StoreRecord(ChangeStore::anchorKind, "k", "w");
    EXPECT_TRUE(store.changed());
    EXPECT_TRUE(store.SaveChangeStore());
    EXPECT_FALSE(store.changed());
}

TEST_F(ChangeStoreTest, TheLastRecordOfAUidWinsWhateverItsCase)
{
    // For one host, the later record of a UID wins, whatever its case and any blanks around the
    // value. Records of another host count only once BuildUidMap names that host.
    writeFile(storePath(),
        "SMLLOURI LOCURI=h/s+1END; uid-b\r\n"
        "SMLLOURI LOCURI=h/s+2END; UID-A\r\n"
        "SMLLOURI LOCURI=other/s+3END; UID-A\r\n"
        "SMLLOURI LOCURI=h/s+4END;  UID-B \r\n"
        "SMLLOURI LOCURI=h/s+5END; UID-C\r\n");
    ChangeStore store;
    store.setSessionHost("http://h/s");
    EXPECT_EQ(store.LookupRecord(ChangeStore::anchorKind, "none"), "");
    EXPECT_EQ(store.UidToLocalId("Uid-B"), "4");
    EXPECT_EQ(store.UidToLocalId("UID-A"), "2");
    EXPECT_EQ(store.UidToLocalId("UID-D"), std::nullopt);

    // The https form of the address reaches the same records.
    store.BuildUidMap("HTTPS://H/s");
    // The table lists each UID once, as the winning record spells it without blanks, in UID order,
    // with its local id.
    const QList<std::pair<QString, QString>> expected { { "UID-A", "2" }, { "UID-B", "4" },
        { "UID-C", "5" } };
    EXPECT_EQ(store.UidTable(), expected);
    store.BuildUidMap("http://other/s");
    EXPECT_EQ(store.UidToLocalId("uid-a"), "3");
}

TEST_F(ChangeStoreTest, NonAsciiKeysAndValuesSurviveARoundTrip)
{
    const QString portuguese = QString::fromUtf8("http://h/sContactos AçãoNEXTrecebido=");
    const QString greek = QString::fromUtf8("http://h/s+Νίκος");
    {
        ChangeStore store;
        store.StoreRecord(ChangeStore::anchorKind, portuguese, QString::fromUtf8("€1"));
        ASSERT_TRUE(store.SaveChangeStore());
    }
    // The first file holds the text as exactly these bytes, with no leading marker.
    EXPECT_EQ(fileBytes(storePath()),
        "SyncMLen http://h/sContactos A\xe7\xe3oNEXTrecebido= \x80"
        "1\r\n");
    {
        ChangeStore store;
        store.StoreRecord(ChangeStore::serverItemKind, greek, "7");
        ASSERT_TRUE(store.SaveChangeStore());
    }
    // Once a Greek key is stored, the rewritten file starts with the three bytes checked here, and
    // both records still read back.
    EXPECT_TRUE(fileBytes(storePath()).startsWith("\xEF\xBB\xBF"));
    ChangeStore store;
    EXPECT_EQ(store.LookupRecord(ChangeStore::anchorKind, portuguese), QString::fromUtf8("€1"));
    EXPECT_EQ(store.LookupRecord(ChangeStore::serverItemKind, greek), "7");
}

TEST_F(ChangeStoreTest, ALineBreakFromTheServerCannotForgeARecord)
{
    {
        ChangeStore store;
        // The key holds a CRLF followed by text shaped like a local-item record. After a save and
        // reload it stays one record under its own key and adds nothing to the UID table.
        store.StoreRecord(ChangeStore::serverItemKind, "src+x\r\nSMLLOURI LOCURI=h/s+9END;", "victim");
        ASSERT_TRUE(store.SaveChangeStore());
    }
    ChangeStore store;
    EXPECT_EQ(store.records().size(), 1);
    EXPECT_EQ(
        store.LookupRecord(ChangeStore::serverItemKind, "src+x\r\nSMLLOURI LOCURI=h/s+9END;"), "victim");
    store.BuildUidMap("http://h/s");
    EXPECT_TRUE(store.UidTable().isEmpty());
}

TEST_F(ChangeStoreTest, AFailedSaveKeepsTheChangesForTheNextOne)
{
    // The path points into a folder that does not exist yet, so the first save fails.
    ChangeStore store(m_folder.filePath("missing/" + QString(ChangeStore::fileName)));
    store.StoreRecord(ChangeStore::anchorKind, "k", "v");
    EXPECT_FALSE(store.SaveChangeStore());
    // The change stays pending, and the save after the folder is made writes it.
    EXPECT_TRUE(store.changed());
    ASSERT_TRUE(QDir(m_folder.path()).mkdir("missing"));
    EXPECT_TRUE(store.SaveChangeStore());
    EXPECT_EQ(fileBytes(m_folder.filePath("missing/" + QString(ChangeStore::fileName))), "SyncMLen k v\r\n");
}

// The writer saves as a session's end does and is then killed: the next start finds the records.
TEST_F(ChangeStoreTest, RecordsSavedAtSessionEndSurviveAKill)
{
    QProcess writer;
    // STORE_WRITER names a program that is given the folder. It must end in a crash exit within 30
    // s, and its saved anchor and UID mapping must then be found.
    writer.start(QStringLiteral(STORE_WRITER), { m_folder.path() });
    ASSERT_TRUE(writer.waitForFinished(30000));
    EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);

    ChangeStore store;
    EXPECT_EQ(store.LookupRecord(ChangeStore::anchorKind, "http://h/scontactsNEXTenviado="), "8");
    store.BuildUidMap("http://h/s");
    EXPECT_EQ(store.UidToLocalId("UID-A"), "1");
}

// Ids from a server may hold blanks, line breaks and escapes: each must keep a record of its own,
// before and after a save.
TEST_F(ChangeStoreTest, EveryDistinctIdReadsBackItsOwnRecord)
{
    // The ids differ only by blanks, bare CR, LF, CRLF and percent sequences, so any encoding that
    // merged two of them would fail a lookup.
    const QStringList ids { "7", "7\n8", "7 8", "7\r8", "7\r\n8", "7%0A8", "7%20" "8", "7\n", "\n7" };
    {
        ChangeStore store;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const QString value = QString::number(i);
            store.StoreRecord(ChangeStore::serverItemKind, ChangeStore::ServerItemKey("src", ids[i]), value);
            store.StoreRecord(
                ChangeStore::localItemKind, ChangeStore::LocalItemKey("http://h/s", ids[i]), "UID-" + value);
        }
        ASSERT_TRUE(store.SaveChangeStore());
    }
    ChangeStore store;
    store.BuildUidMap("http://h/s");
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const QString value = QString::number(i);
        EXPECT_EQ(store.LookupRecord(ChangeStore::serverItemKind, ChangeStore::ServerItemKey("src", ids[i])), value)
            << ids[i].toStdString();
        // Each UID must map back to its exact id, line breaks included.
        EXPECT_EQ(store.UidToLocalId("UID-" + value), ids[i]) << ids[i].toStdString();
    }
}

// What a session saves as it goes costs what changed: the file stays as it was, and a program
// killed before the session's end finds every saved change at its next start.
TEST_F(ChangeStoreTest, ChangesSavedSoFarAreFoundAfterAKillWithoutRewritingTheFile)
{
    // SaveChangesSoFar leaves this main file byte for byte as written, as checked below. The
    // journal it writes is replayed by a new ChangeStore on load.
    writeFile(storePath(), "SOURCURI src+1 L1\r\nSOURCURI src+2 L2\r\nSMLLOURI LOCURI=h/s+1END; UID-A\r\n");
    {
        ChangeStore store;
        store.setSessionHost("http://h/s");
        store.StoreRecord(ChangeStore::serverItemKind, "src+1", "L1b");
        EXPECT_TRUE(store.RemoveRecord(ChangeStore::serverItemKind, "src+2"));
        store.StoreRecord(ChangeStore::localItemKind, ChangeStore::LocalItemKey("http://h/s", "2"), "UID-B");
        // A successful SaveChangesSoFar clears changed().
        ASSERT_TRUE(store.SaveChangesSoFar());
        EXPECT_FALSE(store.changed());
        store.StoreRecord(ChangeStore::serverItemKind, "src+3", QString::fromUtf8("Νίκος"));
        ASSERT_TRUE(store.SaveChangesSoFar());
        EXPECT_EQ(fileBytes(storePath()), "SOURCURI src+1 L1\r\nSOURCURI src+2 L2\r\nSMLLOURI LOCURI=h/s+1END; UID-A\r\n");
    }
    // After replay, the updated record keeps its place, the removed one is gone, and new ones
    // follow in the order stored.
    const QStringList expected { "SOURCURI src+1 L1b", "SMLLOURI LOCURI=h/s+1END; UID-A",
        "SMLLOURI LOCURI=h/s+2END; UID-B", QString::fromUtf8("SOURCURI src+3 Νίκος") };
    ChangeStore store;
    store.setSessionHost("http://h/s");
    EXPECT_EQ(store.records(), expected);
    EXPECT_EQ(store.UidToLocalId("UID-B"), "2");

    // Written whole at the session's end, the file holds it all and the journal goes.
    store.StoreRecord(ChangeStore::anchorKind, "k", "v");
    ASSERT_TRUE(store.SaveChangeStore());
    // A full save folds the journal into the file and deletes it.
    EXPECT_FALSE(QFileInfo::exists(store.journalPath()));
    EXPECT_EQ(ChangeStore().records(), expected + QStringList { "SyncMLen k v" });
}

// A batch cut short is left out whole; a journal of another file (one replaced since, or
// written whole by a program killed before it removed the journal) is not taken at all.
TEST_F(ChangeStoreTest, AJournalIsTakenOnlyInWholeBatchesAndForItsOwnFile)
{
    {
        ChangeStore store;
        store.StoreRecord(ChangeStore::anchorKind, "a", "1");
        ASSERT_TRUE(store.SaveChangeStore());
        store.StoreRecord(ChangeStore::anchorKind, "b", "2");
        ASSERT_TRUE(store.SaveChangesSoFar());
        store.StoreRecord(ChangeStore::anchorKind, "c", "3");
        store.StoreRecord(ChangeStore::anchorKind, "d", "4");
        ASSERT_TRUE(store.SaveChangesSoFar());
    }
    // journalPath comes from a fresh store so the test can edit the journal directly.
    const QString journal = ChangeStore().journalPath();
    const QByteArray whole = fileBytes(journal);
    // Cutting before the d record leaves the c record of that batch alone, and the whole batch
    // must then be dropped.
    const QByteArray cut = whole.left(whole.indexOf("SyncMLen d"));
    writeFile(journal, cut);
    {
        ChangeStore store;
        EXPECT_EQ(store.records(), QStringList({ "SyncMLen a 1", "SyncMLen b 2" }));
        // The cut batch's rest does not join the next one.
        store.StoreRecord(ChangeStore::anchorKind, "e", "5");
        ASSERT_TRUE(store.SaveChangesSoFar());
    }
    // The batch saved after the cut is replayed, without the leftover c record joining it.
    EXPECT_EQ(ChangeStore().records(), QStringList({ "SyncMLen a 1", "SyncMLen b 2", "SyncMLen e 5" }));

    const QByteArray current = fileBytes(journal);
    // Replacing the main file while keeping the old journal makes the journal belong to another
    // file, so none of it is applied.
    writeFile(storePath(), "SyncMLen a 1\r\nSyncMLen z 9\r\n");
    writeFile(journal, current);
    EXPECT_EQ(ChangeStore().records(), QStringList({ "SyncMLen a 1", "SyncMLen z 9" }));
}

// The UID table follows every record stored or removed: a removed record gives its UID back to
// the record before it, a record given another UID moves.
TEST_F(ChangeStoreTest, TheUidTableFollowsEveryChange)
{
    // A UID stored for a second local id moves there, and removing that record hands it back.
    // Giving id 1 another UID frees UID-A, and records of another host never enter the table.
    ChangeStore store;
    store.setSessionHost("http://h/s");
    const auto key = [](const char *localId) { return ChangeStore::LocalItemKey("http://h/s", localId); };
    store.StoreRecord(ChangeStore::localItemKind, key("1"), "UID-A");
    store.StoreRecord(ChangeStore::localItemKind, key("2"), "uid-a");
    store.StoreRecord(ChangeStore::localItemKind, ChangeStore::LocalItemKey("http://other/s", "3"), "UID-A");
    EXPECT_EQ(store.UidToLocalId("UID-A"), "2");
    EXPECT_TRUE(store.RemoveRecord(ChangeStore::localItemKind, key("2")));
    EXPECT_EQ(store.UidToLocalId("uid-a"), "1");
    store.StoreRecord(ChangeStore::localItemKind, key("1"), "UID-B");
    EXPECT_EQ(store.UidToLocalId("UID-A"), std::nullopt);
    store.StoreRecord(ChangeStore::localItemKind, key("4"), "UID-0");
    const QList<std::pair<QString, QString>> expected { { "UID-0", "4" }, { "UID-B", "1" } };
    // UID-0 is listed before UID-B although it was stored later, so the table follows UID order.
    EXPECT_EQ(store.UidTable(), expected);
}
