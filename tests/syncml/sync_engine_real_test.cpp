/*
 * End-to-end sessions of the sync engine against a local server that keeps its cards as vCard
 * files. Tests seed cards with writeCard and contacts with addLocal, run sync(), and compare
 * localCards() and serverCards() with sorted card() lists. Chained sessions cover slow then
 * two-way sync, edits, deletes and conflicts on both sides, failing logins, Stop and anchor
 * mismatch. newProgramRun() starts afresh as after a killed program, and three tests run
 * SYNC_RUNNER as a child process that crashes at a chosen point.
 */
#include "qt_printers.h"
#include "sync_engine_real_fixture.h"

#include <QProcess>

namespace {

// Server card whose FN holds non-ASCII UTF-8 bytes, so the text must survive both directions
// unchanged; greekName is that FN value decoded with fromUtf8, since card() and the card lists
// compare QStrings.
const QByteArray greekCard = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Papadopoulos;Nikos;;;\r\nFN:N\xc3\xadkos "
                             "\xce\xa0\xce\xb1\xcf\x80\xce\xb1\r\n"
                             "TEL;CELL:+30 694\r\nEND:VCARD\r\n";
// Plain ASCII server card; tests derive variants from a copy with replace(), e.g. the number 555
// becoming 556 in the conflict case.
const QByteArray bobCard
    = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Server;Bob;;;\r\nFN:Bob Server\r\nTEL;CELL:555\r\nEND:VCARD\r\n";
const QString greekName = QString::fromUtf8("N\xc3\xadkos \xce\xa0\xce\xb1\xcf\x80\xce\xb1");
const QString accented = QString::fromUtf8("José Ávila Conceição");

}

TEST_F(SyncEngineRealTest, SlowThenTwoWayCarriesEditsAndDeletesBothWays)
{
    // Two cards only on the server and two only here, with no earlier session: this first sync
    // must merge all four so each side ends with the same four cards.
    m_server.writeCard("greek.vcf", greekCard);
    m_server.writeCard("bob.vcf", bobCard);
    addLocal(accented, "912 345");
    addLocal("Ana Local", "913");

    sync();
    ASSERT_TRUE(succeeded()) << m_report.join('\n').toStdString() << m_dialogs.shown.join('\n').toStdString();
    // Expected lists go through sorted(), so the comparisons do not depend on the order in which
    // either side stores its cards.
    const QStringList all = sorted({ card(accented, "912 345"), card("Ana Local", "913"),
        card(greekName, "+30 694"), card("Bob Server", "555") });
    EXPECT_EQ(localCards(), all);
    EXPECT_EQ(serverCards(), all);

    // Second session: an edit and a delete on each side.
    nextSecond();
    // Here the accented contact gets a new name and number and Ana is deleted; the server loses
    // Bob and gets a new number on its non-ASCII card.
    ASSERT_TRUE(m_contacts.ChangeContact(localContact(accented), { accented + " Jr", "999", {}, {} }));
    ASSERT_TRUE(m_contacts.FindMembership(localContact("Ana Local")));
    ASSERT_TRUE(m_contacts.DeleteCurrentRow());
    m_server.cards().remove("bob.vcf");
    // replace() runs on a copy, so the constant keeps +30 694 for the tests that expect it.
    m_server.writeCard("greek.vcf", QByteArray(greekCard).replace("+30 694", "+30 700"));
    nextSecond();

    sync();
    ASSERT_TRUE(succeeded()) << m_report.join('\n').toStdString();
    const QStringList after = sorted({ card(accented + " Jr", "999"), card(greekName, "+30 700") });
    EXPECT_EQ(localCards(), after);
    EXPECT_EQ(serverCards(), after);

    // A third session right after a killed program repeats nothing and duplicates nothing.
    newProgramRun();
    sync();
    ASSERT_TRUE(succeeded()) << m_report.join('\n').toStdString();
    // A report of just the success line shows the session sent and applied nothing, so no change
    // of the second session was repeated.
    EXPECT_EQ(m_report, QStringList { "Synchronization was successful." });
    EXPECT_EQ(localCards(), after);
    EXPECT_EQ(serverCards(), after);
}

TEST_F(SyncEngineRealTest, AnEmptyPropertyClearsTheField)
{
    addLocal("Carla", "914");
    sync();
    ASSERT_TRUE(succeeded());
    nextSecond();
    // After the first session the server holds only Carla's card, under a file name it chose, so
    // entry 0 of the folder listing is that file.
    const QString file = m_server.cards().entryList(QDir::Files).value(0);
    // The replacement keeps the name, adds a NOTE and sends TEL;CELL with no value, which must
    // blank the number here rather than leave 914 in place.
    m_server.writeCard(file,
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:;Carla;;;\r\nFN:Carla\r\nNOTE:note\r\nTEL;CELL:\r\nEND:VCARD\r\n");
    nextSecond();
    sync();
    ASSERT_TRUE(succeeded()) << m_report.join('\n').toStdString();
    EXPECT_EQ(localCards(), QStringList { card("Carla", "") });
}

TEST_F(SyncEngineRealTest, FailuresAreReportedAndStoreNothingOfSuccess)
{
    addLocal("Ana", "913");
    // A wrong password must end in the login dialog text and no success; the next session with the
    // right one must then succeed.
    m_session->password = "wrong";
    sync();
    EXPECT_EQ(m_dialogs.shown.value(0), "Error from server (check user and password)");
    EXPECT_FALSE(succeeded());

    m_session->password = "secret";
    sync();
    ASSERT_TRUE(succeeded()) << m_report.join('\n').toStdString();

    // Clearing the dialogs first makes the comparison below see only what the stopped server's
    // session showed, both as a dialog and as the last report line.
    m_dialogs.shown.clear();
    m_server.stop();
    sync();
    // Named by its cause.
    const QString refused = "Connection refused: no server answers at that address and port";
    EXPECT_EQ(m_dialogs.shown, QStringList { refused });
    EXPECT_EQ(m_report.value(m_report.size() - 1), refused);
}

TEST_F(SyncEngineRealTest, MissingEntriesStopBeforeAnyExchange)
{
    bool providerCalled = false;
    m_contacts.listStateProvider = [&](ListState &) { providerCalled = true; };
    std::optional<SyncEngine::Entry> focused;
    m_engine->hooks().focusEntry = [&](SyncEngine::Entry entry) { focused = entry; };
    // A password of blanks counts as missing: the engine asks for it and focuses the password
    // entry before any exchange, so the report stays empty.
    m_session->password = "  ";
    sync();
    EXPECT_EQ(m_dialogs.shown, QStringList { "Insert password" });
    EXPECT_EQ(focused, SyncEngine::Entry::Password);
    EXPECT_TRUE(m_report.isEmpty());
    // The list's own view of its controls is still in place.
    providerCalled = false;
    m_contacts.BuildVisibleSet();
    EXPECT_TRUE(providerCalled);
}

TEST_F(SyncEngineRealTest, StopEndsTheSessionAndTheNextOneWorks)
{
    m_server.writeCard("bob.vcf", bobCard);
    for (int i = 0; i < 5; ++i)
        addLocal(QString("Local %1").arg(i), QString::number(900 + i));
    // onReport sees each report line; cancelling at the first 'Sent to be added' line stops the
    // session partway through sending the five contacts, and the next session must still end with
    // six cards once each.
    onReport = [this](const QString &line) {
        if (line.startsWith("Sent to be added"))
            m_engine->requestCancel();
    };
    sync();
    EXPECT_EQ(m_report.last(), "Canceled by the user");
    onReport = nullptr;

    sync();
    ASSERT_TRUE(succeeded()) << m_report.join('\n').toStdString();
    QStringList all { card("Bob Server", "555") };
    for (int i = 0; i < 5; ++i)
        all << card(QString("Local %1").arg(i), QString::number(900 + i));
    EXPECT_EQ(localCards(), sorted(all));
    EXPECT_EQ(serverCards(), sorted(all));
}

TEST_F(SyncEngineRealTest, AnchorMismatchTurnsIntoASlowSyncThatLosesNothing)
{
    m_server.writeCard("bob.vcf", bobCard);
    addLocal("Ana", "913");
    sync();
    ASSERT_TRUE(succeeded());

    nextSecond();
    addLocal("Dora", "915");
    m_server.writeCard(
        "eva.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:;Eva;;;\r\nFN:Eva\r\nTEL;CELL:916\r\nEND:VCARD\r\n");
    // The sent-anchor record is overwritten so the stored anchors no longer match the server's,
    // which the session meets by turning slow.
    m_store->StoreRecord(ChangeStore::anchorKind, m_session->hostAddress + "contactsNEXTenviado=", "12345");
    nextSecond();
    sync();
    ASSERT_TRUE(succeeded()) << m_report.join('\n').toStdString();
    // Turned slow: the server's cards were paired with ours, and only what neither had went.
    const QStringList sent = m_report.filter("Sent to be");
    EXPECT_TRUE(sent.size() == 1 && sent[0].startsWith("Sent to be added: Dora "))
        << m_report.join('\n').toStdString();
    const QStringList all
        = sorted({ card("Ana", "913"), card("Bob Server", "555"), card("Dora", "915"), card("Eva", "916") });
    EXPECT_EQ(localCards(), all);
    EXPECT_EQ(serverCards(), all);
}

// The server pairs slow-sync items by structured name and replaces a card's numbers with the ones
// it is sent: its cards go back with their structured name and every other number they hold.
TEST_F(SyncEngineRealTest, ServerCardsKeepWhatTheyHoldAndAreNotDoubledWhenSessionsTurnSlow)
{
    m_server.writeCard("bob.vcf", bobCard);
    m_server.writeCard("greek.vcf", greekCard);
    // Rui's card carries fields and a second number that no contact here has; the next card has no
    // N line at all, only FN.
    m_server.writeCard("rui.vcf",
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lima;Rui;Jos\xc3\xa9;Dr.;Jr.\r\nFN:Rui Lima\r\nORG:Acme\r\n"
        "EMAIL;INTERNET:rui@example.org\r\nTEL;HOME:211\r\nTEL;CELL:777\r\nEND:VCARD\r\n");
    m_server.writeCard("noname.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Only Formatted\r\nTEL;CELL:778\r\nEND:VCARD\r\n");
    addLocal("Ana", "913");
    sync();
    ASSERT_TRUE(succeeded()) << m_report.join('\n').toStdString();

    // An edit here goes to the server without taking away what only the server's card held.
    nextSecond();
    // Changing the cell number here must reach the server while the organization, e-mail and home
    // number stay in its file.
    m_contacts.ChangeContact(localContact("Rui Lima"), { "Rui Lima", "7770", {}, {} });
    nextSecond();
    sync();
    ASSERT_TRUE(succeeded()) << m_report.join('\n').toStdString();
    const QString rui = m_server.cardText("rui.vcf");
    for (const char *kept : { "ORG:Acme", "rui@example.org", "211", "7770" })
        EXPECT_TRUE(rui.contains(kept)) << kept << " in\n" << rui.toStdString();

    QStringList all { card("Ana", "913"), card("Bob Server", "555"), card(greekName, "+30 694"),
        card("Rui Lima", "7770"), card("Only Formatted", "778") };
    nextSecond();
    sync(true);
    ASSERT_TRUE(succeeded()) << m_report.join('\n').toStdString();
    EXPECT_EQ(localCards(), sorted(all));
    EXPECT_EQ(serverCards(), sorted(all));

    // A Stop between a server card's arrival and its Map: the next session is slow.
    m_server.writeCard("carol.vcf",
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Cruz;Carol;;;\r\nFN:Carol Cruz\r\nTEL;CELL:556\r\nEND:VCARD\r\n");
    nextSecond();
    // Cancelling at the first 'Added:' line stops the session after a server card was applied here
    // but before its Map went back; Carol must then appear once on each side.
    onReport = [this](const QString &line) {
        if (line.startsWith("Added:"))
            m_engine->requestCancel();
    };
    sync();
    ASSERT_EQ(m_report.last(), "Canceled by the user") << m_report.join('\n').toStdString();
    onReport = nullptr;
    newProgramRun();
    nextSecond();
    sync();
    ASSERT_TRUE(succeeded()) << m_report.join('\n').toStdString();
    all << card("Carol Cruz", "556");
    EXPECT_EQ(localCards(), sorted(all));
    EXPECT_EQ(serverCards(), sorted(all));

    // Renamed here within the second the last session ended: the server takes our name, and the
    // next slow session pairs it under that.
    m_contacts.ChangeContact(localContact("Bob Server"), { "Roberto", "555", {}, {} });
    nextSecond();
    sync();
    ASSERT_TRUE(succeeded()) << m_report.join('\n').toStdString();
    nextSecond();
    sync(true);
    ASSERT_TRUE(succeeded()) << m_report.join('\n').toStdString();
    all.replace(all.indexOf(card("Bob Server", "555")), card("Roberto", "555"));
    EXPECT_EQ(localCards(), sorted(all));
    EXPECT_EQ(serverCards(), sorted(all));
}

TEST_F(SyncEngineRealTest, AThousandContactsEachWay)
{
    QStringList local;
    m_contacts.beginBulk();
    for (int i = 0; i < 1000; ++i) {
        // Odd i gives plain ASCII 'Contact i', even i a non-ASCII name with i appended; e.g. i=3
        // gives 'Contact 3' with number 910000003.
        const QString name
            = (i % 2 ? QStringLiteral("Contact %1") : QString::fromUtf8("Jo\u00e3o \u03a0 %1")).arg(i);
        addLocal(name, QString::number(910000000 + i));
        local << card(name, QString::number(910000000 + i));
    }
    m_contacts.endBulk();
    sync();
    ASSERT_TRUE(succeeded()) << m_report.mid(m_report.size() - 3).join('\n').toStdString();
    EXPECT_EQ(m_report.filter("Sent to be added: ").size(), 1000);
    EXPECT_EQ(serverCards(), sorted(local));

    nextSecond();
    sync();
    // A second session reporting only success shows none of the thousand was sent again.
    EXPECT_EQ(m_report, QStringList { "Synchronization was successful." });
}

TEST_F(SyncEngineRealTest, AThousandServerCardsReachAnEmptyClient)
{
    QStringList remote;
    for (int i = 0; i < 1000; ++i) {
        const QString name = QString::fromUtf8("Ser\u00e9na %1").arg(i);
        // Files c0.vcf to c999.vcf, each with the name as first N component and as FN, and number
        // 920000000 + i.
        m_server.writeCard(QString("c%1.vcf").arg(i),
            "BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + name.toUtf8() + ";;;\r\nFN:" + name.toUtf8()
                + "\r\nTEL;CELL:" + QByteArray::number(920000000 + i) + "\r\nEND:VCARD\r\n");
        remote << card(name, QString::number(920000000 + i));
    }
    sync();
    ASSERT_TRUE(succeeded()) << m_report.mid(m_report.size() - 3).join('\n').toStdString();
    EXPECT_EQ(localCards(), sorted(remote));
    EXPECT_EQ(serverCards(), sorted(remote));

    nextSecond();
    sync();
    EXPECT_EQ(m_report, QStringList { "Synchronization was successful." });
}

TEST_F(SyncEngineRealTest, AProgramKilledAfterASyncLeavesNothingToDuplicate)
{
    m_server.writeCard("bob.vcf", bobCard);
    // The contacts are closed so the child process started below can use the same folder;
    // openContacts() reopens them after it dies.
    m_contacts.Close();
    QProcess runner;
    // SYNC_RUNNER gets the data folder, the server URL and names to add; it prints its report line
    // and then crashes, so CrashExit plus that line mean a program killed after a finished sync.
    runner.start(SYNC_RUNNER, { m_folder.path(), m_server.url(), "Ana", accented });
    ASSERT_TRUE(runner.waitForFinished(60000));
    EXPECT_EQ(runner.exitStatus(), QProcess::CrashExit);
    ASSERT_EQ(runner.readAllStandardOutput().trimmed(), "Synchronization was successful.");

    openContacts();
    // The settings file's local-id counter died with the program: a new contact still gets an
    // id of its own.
    newProgramRun();
    nextSecond();
    addLocal("Eva", "916");
    sync();
    // Only Eva goes out: nothing the killed run added is sent again, even though its local-id
    // counter was lost.
    EXPECT_EQ(m_report.filter("Sent to be").size(), 1) << m_report.join('\n').toStdString();
    EXPECT_EQ(m_report.last(), "Synchronization was successful.");
    // Each name given to the runner comes back with number 900, beside Bob from the server and Eva
    // added here.
    const QStringList all = sorted(
        { card("Ana", "900"), card(accented, "900"), card("Bob Server", "555"), card("Eva", "916") });
    EXPECT_EQ(localCards(), all);
    EXPECT_EQ(serverCards(), all);
}

// Killed between applying the server's items and sending the Map for them: the next session must
// know those contacts as the server's items, not take them (or the server's answer) for new ones.
TEST_F(SyncEngineRealTest, AProgramKilledBeforeItsMapLeavesNothingToDuplicate)
{
    m_server.writeCard("bob.vcf", bobCard);
    m_contacts.Close();
    QProcess runner;
    // --kill-before-map makes the runner die before its Map, so it prints no report at all.
    runner.start(SYNC_RUNNER, { "--kill-before-map", m_folder.path(), m_server.url(), "Ana" });
    ASSERT_TRUE(runner.waitForFinished(60000));
    EXPECT_EQ(runner.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(runner.readAllStandardOutput().trimmed(), "");

    openContacts();
    newProgramRun();
    sync();
    EXPECT_EQ(m_report.last(), "Synchronization was successful.") << m_report.join('\n').toStdString();
    sync();
    const QStringList all = sorted({ card("Ana", "900"), card("Bob Server", "555") });
    EXPECT_EQ(localCards(), all);
    EXPECT_EQ(serverCards(), all);
}

// Killed while our package is on its way, some of its messages sent: the next session must not
// add again on the server what the first messages already added.
TEST_F(SyncEngineRealTest, AProgramKilledWithinItsPackageLeavesNothingToDuplicate)
{
    // A first session leaves anchors behind: the killed one is two-way.
    addLocal("Ana", "900");
    sync();
    ASSERT_TRUE(succeeded());
    nextSecond();
    m_contacts.Close();
    // --kill-in-package makes the runner die while sending its package, with 400 new names each
    // expected back with number 900.
    QStringList arguments { "--kill-in-package", m_folder.path(), m_server.url() };
    QStringList local { card("Ana", "900") };
    for (int i = 0; i < 400; ++i) {
        arguments << QString::fromUtf8("Contacto n\u00famero %1").arg(i);
        local << card(arguments.last(), "900");
    }
    QProcess runner;
    runner.start(SYNC_RUNNER, arguments);
    ASSERT_TRUE(runner.waitForFinished(60000));
    EXPECT_EQ(runner.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(runner.readAllStandardOutput().trimmed(), "");
    // More than Ana alone and fewer than all 401 cards on the server shows the kill fell partway
    // through the package.
    const int reachedServer = int(serverCards().size());
    EXPECT_GT(reachedServer, 1);
    EXPECT_LT(reachedServer, 401);

    openContacts();
    newProgramRun();
    // The recovery session must leave exactly the 401 cards on each side: none lost, none added
    // twice.
    sync();
    EXPECT_TRUE(succeeded()) << m_report.mid(m_report.size() - 3).join('\n').toStdString();
    EXPECT_EQ(localCards(), sorted(local));
    EXPECT_EQ(serverCards(), sorted(local));
}

// An edit on one side meeting a delete on the other: whatever the outcome, the report names the
// conflict, the side that won and what the other had, and nothing typed here goes without it.
TEST_F(SyncEngineRealTest, AnEditMeetingADeleteIsReportedAsAConflict)
{
    const struct {
        const char *name;
        bool editedHere;
        const char *line;
        QStringList after;
    } cases[] = {
        { "edited here, deleted on the server", true,
            "Conflict, this computer's version kept; the server had deleted it: Bob Here / 777",
            { card("Bob Here", "777") } },
        { "deleted here, edited on the server", false,
            "Conflict, the server's version kept; this computer had deleted it: Bob Server / 556",
            { card("Bob Server", "556") } },
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        m_server.writeCard("bob.vcf", bobCard);
        sync();
        ASSERT_TRUE(succeeded()) << m_report.join('\n').toStdString();
        ASSERT_EQ(localCards(), QStringList { card("Bob Server", "555") });
        nextSecond();
        // Edited here while deleted on the server, or deleted here while the server's copy gets
        // 556; the edit wins either way, as the expected lines show.
        if (test.editedHere) {
            ASSERT_TRUE(m_contacts.ChangeContact(localContact("Bob Server"), { "Bob Here", "777", {}, {} }));
            m_server.cards().remove("bob.vcf");
        } else {
            ASSERT_TRUE(m_contacts.FindMembership(localContact("Bob Server")));
            ASSERT_TRUE(m_contacts.DeleteCurrentRow());
            m_server.writeCard("bob.vcf", QByteArray(bobCard).replace("555", "556"));
        }
        nextSecond();
        sync();
        ASSERT_TRUE(succeeded()) << m_report.join('\n').toStdString();
        EXPECT_TRUE(m_report.contains(test.line)) << m_report.join('\n').toStdString();
        EXPECT_EQ(localCards(), test.after);
        EXPECT_EQ(serverCards(), test.after);

        // Both sides agree from then on.
        sync();
        ASSERT_TRUE(succeeded()) << m_report.join('\n').toStdString();
        EXPECT_EQ(m_report, QStringList { "Synchronization was successful." });
        EXPECT_EQ(localCards(), test.after);
        EXPECT_EQ(serverCards(), test.after);
        // Removing every server file and syncing once more clears both sides, so the next case's
        // first sync sees only its fresh bob.vcf.
        for (const QString &file : m_server.cards().entryList(QDir::Files))
            m_server.cards().remove(file);
        nextSecond();
        sync();
    }
}
