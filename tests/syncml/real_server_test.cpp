/*
 * Runs the message layer against a real SyncML server started on loopback for each test and checks
 * one slow sync in both directions. SetUp finds a free port, seeds the server's card folder with
 * one card and starts the server through an external starter. TearDown stops the server only if
 * SetUp got that far. The test sends three messages in order: login with device info and an alert,
 * our two cards, then statuses and a Map for the server's card. At the end it reads the server's
 * card folder back through the same codec.
 */
#include "qt_printers.h"
#include "sync_answer.h"
#include "syncml_fixture.h"
#include "vcard_codec.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

// The same interpreter both starts and stops the server, so the two calls always run the same
// starter.
const QString python = QStringLiteral("/usr/bin/python3");

// The status the answer gives to our command of that name, or empty.
QString statusFor(const QList<QDomElement> &commands, const QString &command)
{
    // Only the Cmd element is compared, so when several statuses answer commands of one name, the
    // first one's Data is returned.
    for (const QDomElement &status : commands) {
        if (status.tagName() == u"Status" && FindNodeText(status, { "Cmd" }) == command)
            return FindNodeText(status, { "Data" });
    }
    return {};
}

}

// The message layer against the real SyncML server of the tests, started on loopback: the
// server accepts our messages, stores our encoded cards and sends its own in a form we read.
class RealServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Listening with no port number makes the system choose a free one; the port is read and
        // then released so the server can bind it.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        // The seed card is written before the server starts, so the server already has one card of
        // its own to send during the sync.
        ASSERT_TRUE(QDir(m_state.path()).mkpath("cards"));
        QFile card(m_state.filePath("cards/nikos.vcf"));
        ASSERT_TRUE(card.open(QIODevice::WriteOnly));
        card.write("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Papadopoulos;Nikos;;;\r\nFN:N\xc3\xadkos \xce\xa0\r\n"
                   "TEL;CELL:+30 694\r\nEND:VCARD\r\n");
        card.close();

        QProcess starter;
        // One peer is registered, with user "ana" and password "secret"; the session below must
        // use the same user, password and device number to be accepted.
        starter.start(python,
            { SYNCML_SERVER_STARTER, "start", m_state.path(), QString::number(port), "--peer", "sendalix",
                "SendalixContactManager:ana:12345678", "ana", "secret", "--lifetime", "120" });
        ASSERT_TRUE(starter.waitForFinished(60000));
        ASSERT_EQ(starter.exitCode(), 0)
            << "the SyncML server did not start: " << starter.readAllStandardError().toStdString();
        // Set only after a successful start, so a failed ASSERT above makes TearDown return
        // without running the stop command.
        m_started = true;
        // The starter prints the server's URL on standard output; trimming drops the trailing line
        // break.
        m_url = QString::fromUtf8(starter.readAllStandardOutput()).trimmed();
    }

    void TearDown() override
    {
        if (!m_started)
            return;
        QProcess stopper;
        stopper.start(python, { SYNCML_SERVER_STARTER, "stop", m_state.path() });
        stopper.waitForFinished(30000);
    }

    QTemporaryDir m_state;
    bool m_started = false;
    QString m_url;
};

TEST_F(RealServerTest, ASlowSyncOfTwoCardsEachWay)
{
    TempAppFolder folder;
    SyncSession session;
    session.hostAddress = m_url;
    session.userName = "ana";
    session.password = "secret";
    session.databaseName = "contacts";
    session.deviceNumber = "12345678";
    session.StartSession();
    SyncMessages messages(session);

    messages.BeginMessage();
    messages.AddDevInfGet();
    messages.AddDevInfPut();
    // No last anchor is passed, so the alert carries only a fresh next anchor, as a first session
    // with this server does.
    messages.AddAlert("201", std::nullopt, session.MakeNextAnchor());
    ASSERT_TRUE(messages.ExchangeMessage()) << session.errorText.toStdString();
    EXPECT_EQ(statusFor(messages.ServerBodyCommands(), "SyncHdr"), "212");
    const QString respUri = FindNodeText(messages.AnswerRoot(), { "SyncHdr", "RespURI" });
    EXPECT_TRUE(respUri.startsWith(m_url + "?sessionid=")) << respUri.toStdString();
    EXPECT_EQ(session.serverSource, m_url);

    // Later messages go to the RespURI the server returned and carry no credentials again.
    session.authenticatedAs = session.hostAddress + ":ana";
    session.sendCredentials = false;
    session.targetAddress = respUri;
    messages.BeginMessage();
    // Every server command except Status and Final gets a 200 status of its own, because those two
    // are never answered.
    for (const QDomElement &command : messages.ServerBodyCommands()) {
        if (command.tagName() != u"Status" && command.tagName() != u"Final")
            messages.AddStatusFor(command, "200");
    }
    QDomElement sync = messages.AddSync();
    const QString longName
        = QString::fromUtf8("José Ávila Conceição Antónia Fernandes de Sousa e Albuquerque Magalhães");
    messages.AddItemCommand(sync, "Add", longName, "912");
    // The number is passed with blanks around it, but the final check expects "913", so the blanks
    // do not survive the round trip through the codec and the server.
    messages.AddItemCommand(sync, "Add", "Ana", " 913 ");
    ASSERT_TRUE(messages.ExchangeMessage()) << session.errorText.toStdString();
    const QList<QDomElement> answer = messages.ServerBodyCommands();
    EXPECT_EQ(statusFor(answer, "SyncHdr"), "200");
    // statusFor returns the first Add status only, so this checks just one of the two Adds.
    EXPECT_EQ(statusFor(answer, "Add"), "201");
    EXPECT_EQ(session.serverSource, m_url);

    // The server's own card, answered and mapped.
    const auto serverSync = std::find_if(
        answer.cbegin(), answer.cend(), [](const QDomElement &c) { return c.tagName() == u"Sync"; });
    ASSERT_NE(serverSync, answer.cend());
    const QDomElement add = serverSync->firstChildElement("Add");
    const std::optional<ContactCard> card = ReadContactVCard(FindNodeText(add, { "Item", "Data" }));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->name, QString::fromUtf8("Níkos Π"));
    EXPECT_EQ(card->mobile, "+30 694");
    messages.BeginMessage();
    messages.AddStatusFor(*serverSync, "200");
    messages.AddStatusFor(add, "201");
    // The server's item id is paired with a new id from our counter; with exactly one entry
    // queued, AddMap is expected to report 1.
    session.mapEntries.append({ FindNodeText(add, { "Item", "Source", "LocURI" }), session.TakeLocalId() });
    EXPECT_EQ(messages.AddMap(), 1);
    ASSERT_TRUE(messages.ExchangeMessage()) << session.errorText.toStdString();
    EXPECT_EQ(statusFor(messages.ServerBodyCommands(), "Map"), "200");

    // Our cards arrived whole, long encoded name included.
    QSet<QString> stored;
    const QDir cards(m_state.filePath("cards"));
    // Files that do not parse as cards are skipped, and a set is used because the folder's order
    // and file names are not known ahead.
    for (const QString &name : cards.entryList(QDir::Files)) {
        QFile file(cards.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        if (const std::optional<ContactCard> read = ReadContactVCard(file.readAll()))
            stored << read->name + " / " + read->mobile;
    }
    EXPECT_EQ(
        stored, QSet<QString>({ longName + " / 912", "Ana / 913", QString::fromUtf8("Níkos Π / +30 694") }));
}
