#include "contact_store.h"
#include "qt_printers.h"
#include "read_only_folder.h"
#include "scripted_dialogs.h"
#include "sync_engine.h"
#include "syncml_fixture.h"

#include <deque>

namespace {

// The captured first answer with its header status replaced.
std::string firstAnswer(const QString &host, const char *headerStatus)
{
    QByteArray answer = syncFixture("server_answer_1.xml", host);
    answer.replace("<Data>212</Data>", QByteArray("<Data>") + headerStatus + "</Data>");
    return answer.toStdString();
}

}

// The engine against a scripted server: what it sends depends on the server's first answer.
class SyncEngineTest : public SyncFixture {
protected:
    SyncEngineTest()
    {
        m_contacts.OpenContactTables();
        m_contacts.BuildMembershipCache();
        m_contacts.BuildContactCache();
        m_contacts.RefreshList();
    }

    void run() { m_engine.RunSyncSession(false); }
    QByteArray request(int index) { return m_server.requests().value(index).body; }

    // The server's answers come from the list instead of HTTP; once it is empty the connection fails.
    void answerWith(std::deque<QByteArray> answers)
    {
        m_answers = std::move(answers);
        m_sent.clear();
        m_engine.messages().setExchange([this](const QString &, const QByteArray &body) {
            m_sent << body;
            HttpConnection::Response response;
            response.ok = !m_answers.empty();
            response.status = response.ok ? 200 : 0;
            if (response.ok) {
                response.body = m_answers.front();
                m_answers.pop_front();
            }
            return response;
        });
    }

    // The captured answers of a session that brings two server items, and of one that brings none.
    QByteArray answerWithItems() const { return syncFixture("server_answer_2.xml", host()); }
    QByteArray answerWithoutItems() const
    {
        QByteArray answer = answerWithItems();
        const qsizetype sync = answer.indexOf("<Sync>");
        return answer.remove(sync, answer.indexOf("</Sync>") + 7 - sync);
    }

    ScriptedDialogs m_dialogs;
    ContactStore m_contacts;
    SyncEngine m_engine { m_session, m_store, m_contacts };
    std::deque<QByteArray> m_answers;
    QList<QByteArray> m_sent;
};

struct HeaderStatusCase {
    const char *status;
    bool accepted;
    bool credentialsLater;
    const char *refusal = "Error from server (check user and password)";
};

class SyncEngineHeaderStatusTest : public SyncEngineTest,
                                   public ::testing::WithParamInterface<HeaderStatusCase> { };

TEST_P(SyncEngineHeaderStatusTest, DecidesLoginAndLaterCredentials)
{
    const HeaderStatusCase &c = GetParam();
    m_server.queue({ 200, firstAnswer(host(), c.status), {}, {} });
    run();
    if (!c.accepted) {
        EXPECT_EQ(m_server.requests().size(), 1);
        EXPECT_EQ(m_dialogs.shown, QStringList { c.refusal });
        return;
    }
    ASSERT_GE(m_server.requests().size(), 2);
    EXPECT_EQ(request(1).contains("<Cred>"), c.credentialsLater);
    EXPECT_TRUE(m_dialogs.shown.isEmpty()) << m_dialogs.shown.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(FirstAnswer, SyncEngineHeaderStatusTest,
    // A busy server is not a wrong password.
    ::testing::Values(HeaderStatusCase { "200", false, false },
        HeaderStatusCase { "503", false, false, "The server is busy: try again in a few minutes" },
        HeaderStatusCase { "212", true, false },
        HeaderStatusCase { "201", true, true }),
    [](const ::testing::TestParamInfo<HeaderStatusCase> &info) {
        return std::string("Status") + info.param.status;
    });

// A slow sync sends nothing before the server's cards are paired with the contacts here.
TEST_F(SyncEngineTest, AServerSlowSyncAlertInATwoWaySessionWaitsForTheServersCards)
{
    const qint64 contact = m_contacts.AppendContact({ "Ana", "913", {}, {} }, {}).value();
    const QString uid = m_contacts.contactCache().value(contact).UID;
    // A finished session: anchors, the contact known as item 3, and a last sync after its change.
    m_store.StoreRecord(ChangeStore::anchorKind, m_session.hostAddress + "contactsNEXTrecebido=", "x");
    m_store.StoreRecord(ChangeStore::anchorKind, m_session.hostAddress + "contactsNEXTenviado=", "5");
    m_store.StoreRecord(
        ChangeStore::localItemKind, ChangeStore::LocalItemKey(m_session.hostAddress, "3"), uid);
    m_store.StoreRecord(ChangeStore::lastSyncKind, m_server.url() + "+lastsync=", "2999-01-01 00:00:00");

    m_server.queue({ 200, firstAnswer(host(), "212"), {}, {} });
    run();
    ASSERT_GE(m_server.requests().size(), 2);
    EXPECT_TRUE(request(0).contains("<Data>200</Data>")) << "began two-way";
    EXPECT_TRUE(request(0).contains("<Last>5</Last>"));
    EXPECT_FALSE(request(1).contains("<Replace>")) << request(1).constData();
    EXPECT_FALSE(request(1).contains("<Add>")) << request(1).constData();
}

// A session while the user edits a contact would let a server change throw the typed text away:
// it does not start, and the edit stays open as typed.
TEST_F(SyncEngineTest, AContactBeingEditedKeepsWhatWasTypedAndNothingIsSent)
{
    ASSERT_TRUE(m_contacts.AppendContact({ "Ana", "912345678", "351", "Portugal" }, {}).has_value());
    DataSet &contacts = m_contacts.ClientDataSetPhotos();
    ASSERT_TRUE(contacts.moveTo(0));
    contacts.edit();
    contacts.setValue(contacts.fieldIndex(QStringLiteral("Name")), QStringLiteral("Ana Maria, half typed"));
    run();
    EXPECT_TRUE(m_server.requests().isEmpty());
    EXPECT_EQ(
        m_dialogs.shown, QStringList { "Validate or cancel the contact you are editing, then synchronize." });
    EXPECT_TRUE(contacts.isEditing());
    EXPECT_EQ(contacts.value(contacts.fieldIndex(QStringLiteral("Name"))).toString(),
        QStringLiteral("Ana Maria, half typed"));
}

// Without its records the next session would take every server item for a new one: a session
// whose records cannot be written says so instead of reporting success.
TEST_F(SyncEngineTest, RecordsThatCannotBeSavedAreReportedNotASuccess)
{
    ASSERT_TRUE(m_contacts.AppendContact({ "Ana", "913", {}, {} }, {}).has_value());
    answerWith({ syncFixture("server_answer_1.xml", host()), answerWithItems(), answerWithoutItems() });
    QString reported;
    m_engine.hooks().report = [&](const SyncReportLine &line) { reported = line.text(); };
    {
        const ReadOnlyFolder readOnly(m_folder.path());
        ASSERT_TRUE(readOnly.ok());
        run();
    }
    ASSERT_EQ(m_dialogs.shown.size(), 1) << m_dialogs.shown.join('\n').toStdString();
    EXPECT_TRUE(m_dialogs.shown[0].startsWith(
        "The synchronization records could not be saved to " + m_store.path() + ": "))
        << m_dialogs.shown[0].toStdString();
    EXPECT_EQ(reported, m_dialogs.shown[0]);

    // Once the folder takes the file again, the records the session kept are written.
    EXPECT_TRUE(m_store.SaveChangeStore());
    EXPECT_TRUE(QFile::exists(m_store.path()));
}

// A session cut short leaves the anchors as they were: the next session stays two-way. An Add the
// server did not acknowledge may have reached it: it waits for the server's cards, and goes again
// in a session right after when none stood for it.
TEST_F(SyncEngineTest, ASessionCutShortLeavesTheNextTwoWayAndResendsWhatWasNotAcknowledged)
{
    ASSERT_TRUE(m_contacts.AppendContact({ "Ana", "913", {}, {} }, {}).has_value());
    m_store.StoreRecord(ChangeStore::anchorKind, m_session.hostAddress + "contactsNEXTrecebido=", "x");
    m_store.StoreRecord(ChangeStore::anchorKind, m_session.hostAddress + "contactsNEXTenviado=", "5");
    // The server agrees to two-way.
    const QByteArray first
        = syncFixture("server_answer_1.xml", host()).replace("<Data>201</Data>", "<Data>200</Data>");
    const auto alertOfFirstMessage
        = [this] { return m_sent.value(0).contains("<Data>201</Data>") ? "slow" : "two-way"; };

    answerWith({ first });
    run();
    EXPECT_STREQ(alertOfFirstMessage(), "two-way");
    ASSERT_EQ(m_sent.size(), 2) << "the package went out and its answer never came";

    EXPECT_TRUE(m_sent.value(1).contains("<Add>"));

    answerWith({ first, answerWithItems(), answerWithoutItems(), first, answerWithoutItems() });
    run();
    EXPECT_STREQ(alertOfFirstMessage(), "two-way");
    EXPECT_FALSE(m_sent.value(1).contains("<Add>")) << m_sent.value(1).constData();
    EXPECT_TRUE(m_sent.last().contains("<Add>")) << m_sent.last().constData();
    EXPECT_EQ(m_dialogs.shown, QStringList { "Connection to server failed" });

    answerWith({ first, answerWithoutItems() });
    run();
    EXPECT_STREQ(alertOfFirstMessage(), "two-way");
}
