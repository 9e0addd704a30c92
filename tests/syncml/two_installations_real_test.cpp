/*
 * Runs two independent installations of the program against one sync server and checks that
 * contact adds, edits and deletes made on either end up on both, and on the server where its cards
 * can be read. Each Installation owns a temporary folder, a contact store, a change store kept in
 * that folder, and an engine built over its session, change store and contacts. The engine's
 * report hook collects lines, and sync() judges success by the last one. AppFolder::setPath is a
 * static call, so each installation sets it to its own folder when built and again before every
 * sync. The shared three-round helper runs x, y, then x again, and the two tests differ only in
 * the server they start and whether its cards can be read.
 */
#include "app_folder.h"
#include "demo_service_process.h"
#include "qt_printers.h"
#include "sync_engine_real_fixture.h"

#include <QTemporaryDir>
#include <functional>

// One installation of the program: its own folder, tables, records and engine.
class Installation {
public:
    Installation()
    {
        // The folder is set before the tables are opened, so this installation's tables are opened
        // in its own directory.
        AppFolder::setPath(m_folder.path());
        m_contacts.OpenContactTables();
        m_contacts.BuildMembershipCache();
        m_contacts.BuildContactCache();
        m_contacts.RefreshList();
        // Only the text of each report line is kept; sync() compares the last kept line with the
        // success message.
        m_engine.hooks().report = [this](const SyncReportLine &line) { m_report << line.text(); };
    }
    ~Installation() { m_contacts.Close(); }
    Installation(const Installation &) = delete;
    Installation &operator=(const Installation &) = delete;

    // The identity comes from this installation's change store; the local-server test hands both
    // identities to the server before it starts.
    QString device() { return m_store.DeviceIdentity(); }

    // Only the demo test passes a certificate file; the local-server test leaves it empty.
    void connectTo(const QString &url, const QString &extraCaFile = {})
    {
        m_engine.messages().transport().setExtraCaFile(extraCaFile);
        m_session.hostAddress = url;
        m_session.userName = QStringLiteral("ana");
        m_session.password = QStringLiteral("secret");
        m_session.databaseName = QStringLiteral("contacts");
    }

    bool sync()
    {
        // The second installation's constructor, or its own sync, reset the static folder path, so
        // it is pointed back at this folder before every run.
        AppFolder::setPath(m_folder.path());
        m_report.clear();
        m_engine.RunSyncSession(false);
        // QStringList::value returns an empty string for index -1, so an empty report counts as a
        // failed sync.
        return m_report.value(m_report.size() - 1) == u"Synchronization was successful.";
    }

    void add(const QString &name, const QString &mobile)
    {
        // ASSERT_TRUE inside a helper returns only from the helper; the calling test goes on, and
        // the failure is still recorded.
        ASSERT_TRUE(m_contacts.AppendContact({ name, mobile, {}, {} }, {}));
    }
    void edit(const QString &name, const QString &mobile)
    {
        ASSERT_TRUE(m_contacts.ChangeContact(ContactNamed(m_contacts, name), { name, mobile, {}, {} }));
    }
    void remove(const QString &name)
    {
        // DeleteCurrentRow is given no contact, so FindMembership must first succeed for the named
        // contact.
        ASSERT_TRUE(m_contacts.FindMembership(ContactNamed(m_contacts, name)));
        ASSERT_TRUE(m_contacts.DeleteCurrentRow());
    }

    QStringList cards() { return LocalCards(m_contacts); }
    QString report() const { return m_report.join('\n'); }

private:
    QTemporaryDir m_folder;
    ContactStore m_contacts;
    SyncSession m_session;
    // Declared after m_folder, so the directory exists when the store's file path is built; the
    // engine is declared after the session, store and contacts it is built from.
    ChangeStore m_store { QDir(m_folder.path()).filePath(ChangeStore::fileName) };
    SyncEngine m_engine { m_session, m_store, m_contacts };
    QStringList m_report;
};

// Each round: x, then y, then x again, so that both hold what either changed; serverCards gives
// the server's cards where the test can read them.
void ThreeRoundsOfAddsEditsAndDeletes(
    Installation &x, Installation &y, const std::function<std::optional<QStringList>()> &serverCards)
{
    // Each sync starts over a second after the previous step.
    const auto nextSecond = [] { QThread::msleep(1100); };
    // x syncs a second time so that what y uploaded reaches x; only then can both hold the same
    // cards.
    const auto round = [&](const QStringList &expected) {
        nextSecond();
        ASSERT_TRUE(x.sync()) << x.report().toStdString();
        nextSecond();
        ASSERT_TRUE(y.sync()) << y.report().toStdString();
        nextSecond();
        ASSERT_TRUE(x.sync()) << x.report().toStdString();
        EXPECT_EQ(x.cards(), sorted(expected)) << x.report().toStdString();
        EXPECT_EQ(y.cards(), sorted(expected)) << y.report().toStdString();
        // A nullopt from serverCards skips the server check.
        if (const std::optional<QStringList> held = serverCards()) {
            EXPECT_EQ(*held, sorted(expected));
        }
    };

    x.add("Alpha", "901");
    x.add("Beta", "902");
    y.add("Gamma", "903");
    round({ card("Alpha", "901"), card("Beta", "902"), card("Gamma", "903") });

    nextSecond();
    x.remove("Beta");
    x.edit("Alpha", "9010");
    y.add("Delta", "904");
    y.edit("Gamma", "9030");
    // x deletes Beta and edits Alpha while y adds Delta and edits Gamma; both sides must end with
    // exactly these three cards.
    round({ card("Alpha", "9010"), card("Gamma", "9030"), card("Delta", "904") });

    nextSecond();
    y.remove("Delta");
    // y edits Alpha, which x changed in the previous round, so the check shows the later edit wins
    // on both sides.
    y.edit("Alpha", "9011");
    x.add("Epsilon", "905");
    round({ card("Alpha", "9011"), card("Gamma", "9030"), card("Epsilon", "905") });
}

// Two installations of one account: each is a device of its own to the server, so adds, edits and
// deletes on either reach the other, and neither doubles nor reverts anything.
TEST(TwoInstallationsRealTest, AddsEditsAndDeletesOnEachReachTheOtherOverThreeRounds)
{
    TempAppFolder folder;
    ScriptedDialogs dialogs;
    Installation x;
    Installation y;
    RealSyncServer server;
    // An empty string means the server started; otherwise it holds the reason shown in the
    // failure.
    const QString failure = server.start("ana", "secret", { x.device(), y.device() });
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    x.connectTo(server.url());
    y.connectTo(server.url());
    ThreeRoundsOfAddsEditsAndDeletes(x, y, [&] { return std::optional(sorted(server.readCards().values())); });
}

// The same against the demo service's own SyncML server, over HTTPS.
TEST(TwoInstallationsRealTest, TheDemoServiceKeepsTwoInstallationsApartOverThreeRounds)
{
    TempAppFolder folder;
    ScriptedDialogs dialogs;
    // The one account matches the user and password that connectTo sets.
    DemoServiceProcess demo({ "ana:secret" });
    ASSERT_TRUE(demo.running()) << demo.error().toStdString();
    Installation x;
    Installation y;
    x.connectTo(demo.baseUrl(), demo.certificatePath());
    y.connectTo(demo.baseUrl(), demo.certificatePath());
    ThreeRoundsOfAddsEditsAndDeletes(x, y, [] { return std::optional<QStringList>(); });
}
