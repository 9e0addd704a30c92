#include "change_store.h"
#include "contact_store.h"
#include "qt_printers.h"
#include "sync_engine.h"
#include "sync_session.h"
#include "syncml_fixture.h"

#include <QRegularExpression>
#include <deque>
#include <limits>

namespace {

const QString host = QStringLiteral("http://sync.example.test/sync");

// A later answer of the server: its header status, then body commands, then Final.
QByteArray serverAnswer(int messageId, const QByteArray &commands)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SyncML xmlns='SYNCML:SYNCML1.1'><SyncHdr>"
           "<VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto><SessionID>1</SessionID><MsgID>"
        + QByteArray::number(messageId)
        + "</MsgID><Target><LocURI>SendalixContactManager:ana</LocURI></Target><Source>"
          "<LocURI>http://sync.example.test/sync?sessionid=7</LocURI></Source></SyncHdr><SyncBody><Status>"
          "<CmdID>1</CmdID><MsgRef>1</MsgRef><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd><Data>200</Data></Status>"
        + commands + "<Final/></SyncBody></SyncML>";
}

}

// The engine against a server that sends what it likes; its answers come through the message
// layer's exchange, with no HTTP in between.
class SyncEngineHostileTest : public ::testing::Test {
protected:
    SyncEngineHostileTest()
    {
        m_session.hostAddress = host;
        m_session.userName = QStringLiteral("ana");
        m_session.password = QStringLiteral("secret");
        m_session.databaseName = QStringLiteral("contacts");
        m_session.deviceNumber = QStringLiteral("12345678");
        m_contacts.OpenContactTables();
        m_contacts.BuildMembershipCache();
        m_contacts.BuildContactCache();
        m_contacts.RefreshList();
        m_engine.messages().setExchange([this](const QString &, const QByteArray &body) {
            m_requests << body;
            HttpConnection::Response response;
            if (!m_answers.empty()) {
                response.ok = true;
                response.status = 200;
                response.body = m_answers.front();
                m_answers.pop_front();
            }
            return response;
        });
    }

    TempAppFolder m_folder;
    ChangeStore m_store { m_folder.filePath(QString::fromLatin1(ChangeStore::fileName)) };
    SyncSession m_session;
    ContactStore m_contacts;
    SyncEngine m_engine { m_session, m_store, m_contacts };
    std::deque<QByteArray> m_answers;
    QList<QByteArray> m_requests;
};

// A server Replace for an item id we never gave is a new item: it gets an id from our counter and
// a Map, so a server cannot choose our ids (one near the counter's end would run it over).
TEST_F(SyncEngineHostileTest, AServerReplaceForAnIdWeNeverGaveGetsAnIdOfOurOwn)
{
    m_answers = { syncFixture("server_answer_1.xml"),
        serverAnswer(2,
            "<Sync><CmdID>2</CmdID><Target><LocURI>contacts</LocURI></Target><Replace><CmdID>3</CmdID><Item>"
            "<Target><LocURI>2147483646</LocURI></Target><Source><LocURI>30</LocURI></Source><Data>"
            "<![CDATA[BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Ines\r\nTEL;CELL:962\r\nEND:VCARD\r\n]]></Data></Item>"
            "</Replace></Sync>"),
        serverAnswer(3, {}) };
    m_engine.RunSyncSession(false);
    ASSERT_EQ(m_requests.size(), 3);
    ASSERT_TRUE(m_session.errorText.isEmpty()) << m_session.errorText.toStdString();

    const QRegularExpression mapItem(
        "<MapItem>\\s*<Target>\\s*<LocURI>30</LocURI>\\s*</Target>\\s*<Source>\\s*<LocURI>(\\d+)</LocURI>");
    const QRegularExpressionMatch map = mapItem.match(QString::fromUtf8(m_requests[2]));
    ASSERT_TRUE(map.hasMatch()) << m_requests[2].constData();
    EXPECT_LT(map.captured(1).toLongLong(), 100);
    const QString ourItem = ChangeStore::LocalItemKey(host, map.captured(1));
    EXPECT_FALSE(m_store.LookupRecord(ChangeStore::localItemKind, ourItem).isEmpty());
    EXPECT_TRUE(
        m_store.LookupRecord(ChangeStore::localItemKind, ChangeStore::LocalItemKey(host, "2147483646"))
            .isEmpty());
    ASSERT_TRUE(m_contacts.FindContactByUid(m_store.LookupRecord(ChangeStore::localItemKind, ourItem)));
}

// Ids in the change store that our counter cannot have given (a damaged or edited file, a server
// id kept by an older version) leave the counter, and so the next anchor, where our own ids put it.
TEST_F(SyncEngineHostileTest, IdsOutsideTheCountersRangeDoNotMoveIt)
{
    const struct {
        const char *what;
        QStringList storedIds;
        int counter = 0; // as the settings file gave it
    } cases[] = {
        { "the counter's last value", { "12", "2147483646" } },
        { "past the counter's range", { "12", "2147483648" } },
        { "the largest 64-bit number", { "12", "9223372036854775807" } },
        { "not numbers", { "12", "x1", "" } },
        { "a damaged settings file's counter", { "12" }, std::numeric_limits<int>::max() },
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.what);
        ChangeStore store(m_folder.filePath(QStringLiteral("ids.sml")));
        for (qsizetype i = 0; i < test.storedIds.size(); ++i)
            store.StoreRecord(ChangeStore::localItemKind, ChangeStore::LocalItemKey(host, test.storedIds[i]),
                QStringLiteral("uid-%1").arg(i));
        SyncSession session = m_session;
        session.localIdCounter = test.counter;
        SyncEngine engine(session, store, m_contacts);
        QByteArray first;
        engine.messages().setExchange([&first](const QString &, const QByteArray &body) {
            first = body;
            return HttpConnection::Response();
        });
        engine.RunSyncSession(false);
        // The counter goes past 12, the highest id of ours; the next anchor is its next value,
        // after the device.
        EXPECT_TRUE(first.contains("-14</Next>")) << first.constData();
    }
}

// However large a size the server names, our messages stay within our own limit and are not cut
// into the smallest pieces.
TEST_F(SyncEngineHostileTest, AHugeServerMessageSizeKeepsOurPackageWhole)
{
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(
            m_contacts.AppendContact({ QStringLiteral("Contact %1").arg(i), "912345678", {}, {} }, {}));
    // Two-way (a slow session sends nothing before the server's cards are paired).
    m_store.StoreRecord(ChangeStore::anchorKind, host + "contactsNEXTrecebido=", "x");
    for (const char *size : { "400000000", "2147483647", "99999999999" }) {
        SCOPED_TRACE(size);
        QByteArray first = syncFixture("server_answer_1.xml").replace("<Data>201</Data>", "<Data>200</Data>");
        first.replace("<MaxMsgSize xmlns='syncml:metinf'>150000</MaxMsgSize>",
            QByteArray("<MaxMsgSize xmlns='syncml:metinf'>") + size + "</MaxMsgSize>");
        m_answers = { first };
        m_requests.clear();
        // As new each time: an Add never acknowledged would wait for the server's cards instead.
        for (const QString &record : m_store.records()) {
            if (record.startsWith(ChangeStore::pendingKind))
                m_store.RemoveRecord(ChangeStore::pendingKind, record.section(u' ', 1, 1));
        }
        for (const QString &record : m_store.records()) {
            if (record.startsWith(ChangeStore::localItemKind))
                m_store.RemoveRecord(ChangeStore::localItemKind, record.section(u' ', 1, 1));
        }
        m_engine.RunSyncSession(false);
        ASSERT_EQ(m_requests.size(), 2);
        EXPECT_EQ(m_requests[1].count("<Add>"), 40);
        EXPECT_TRUE(m_requests[1].contains("<Final/>"));
    }
}

// Our answers carry a status for each command of the server's message and can be larger than it:
// a server with a small limit of its own is asked for messages well within it.
TEST_F(SyncEngineHostileTest, AServersSmallLimitIsAskedOfItsMessages)
{
    const struct {
        const char *serverLimit;
        const char *asked;
    } cases[] = { { "150000", "60000" }, { "10000", "6000" }, { "1", "2000" }, { "-5", "60000" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.serverLimit);
        QByteArray first = syncFixture("server_answer_1.xml");
        first.replace("<MaxMsgSize xmlns='syncml:metinf'>150000</MaxMsgSize>",
            QByteArray("<MaxMsgSize xmlns='syncml:metinf'>") + c.serverLimit + "</MaxMsgSize>");
        m_answers = { first };
        m_requests.clear();
        m_engine.RunSyncSession(false);
        ASSERT_EQ(m_requests.size(), 2);
        EXPECT_TRUE(m_requests[0].contains("<MaxMsgSize xmlns=\"syncml:metinf\">60000</MaxMsgSize>"));
        EXPECT_TRUE(m_requests[1].contains(
            QByteArray("<MaxMsgSize xmlns=\"syncml:metinf\">") + c.asked + "</MaxMsgSize>"))
            << m_requests[1].constData();
    }
}

// Server item ids may hold blanks (file names). One that starts another up to a blank is another
// item: each gets an id of our own, and the Map pairs each with its own.
TEST_F(SyncEngineHostileTest, ServerIdsOneStartingAnotherUpToABlankAreDistinctItems)
{
    const auto add = [](int command, const char *serverId, const char *name) {
        return "<Add><CmdID>" + QByteArray::number(command) + "</CmdID><Item><Source><LocURI>" + serverId
            + "</LocURI></Source><Data><![CDATA[BEGIN:VCARD\r\nVERSION:2.1\r\nFN:" + name
            + "\r\nTEL;CELL:961\r\nEND:VCARD\r\n]]></Data></Item></Add>";
    };
    m_answers = { syncFixture("server_answer_1.xml"),
        serverAnswer(2,
            "<Sync><CmdID>2</CmdID><Target><LocURI>contacts</LocURI></Target>"
                + add(3, "Ana Silva.vcf", "Ana Silva") + add(4, "Ana", "Ana") + "</Sync>"),
        serverAnswer(3, {}) };
    m_engine.RunSyncSession(false);
    ASSERT_EQ(m_requests.size(), 3);

    const QRegularExpression mapItem("<MapItem>\\s*<Target>\\s*<LocURI>([^<]*)</LocURI>\\s*</Target>\\s*"
                                     "<Source>\\s*<LocURI>([^<]*)</LocURI>");
    QMap<QString, QString> ourIdOf;
    for (const QRegularExpressionMatch &match : mapItem.globalMatch(QString::fromUtf8(m_requests[2])))
        ourIdOf.insert(match.captured(1), match.captured(2));
    ASSERT_EQ(ourIdOf.keys(), QStringList({ "Ana", "Ana Silva.vcf" })) << m_requests[2].constData();
    EXPECT_NE(ourIdOf["Ana"], ourIdOf["Ana Silva.vcf"]);
    for (const QString &localId : ourIdOf) {
        SCOPED_TRACE(localId.toStdString());
        bool number = false;
        localId.toInt(&number);
        EXPECT_TRUE(number);
        EXPECT_TRUE(m_contacts.FindContactByUid(
            m_store.LookupRecord(ChangeStore::localItemKind, ChangeStore::LocalItemKey(host, localId))));
    }
}

// A server whose package never ends cannot keep the session going for ever.
TEST_F(SyncEngineHostileTest, APackageThatNeverEndsEndsTheSession)
{
    QByteArray endless = serverAnswer(2, {});
    endless.replace("<Final/>", "");
    m_engine.messages().setExchange([&](const QString &, const QByteArray &body) {
        m_requests << body;
        HttpConnection::Response response;
        response.ok = true;
        response.status = 200;
        response.body = m_requests.size() == 1 ? syncFixture("server_answer_1.xml") : endless;
        return response;
    });
    m_engine.RunSyncSession(false);
    EXPECT_EQ(m_session.errorText, "SyncML protocol error");
    EXPECT_LT(m_requests.size(), 30);
}
