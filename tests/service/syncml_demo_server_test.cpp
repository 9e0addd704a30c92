/*
 * Drives SyncMLDemoServer in process, one SyncML 1.1 message at a time, to check authentication,
 * slow and two-way sync, message splitting, bad input and limits on sessions and stored device
 * data. Client builds each message, and Answer reads the reply through DOM lookups. Client keeps
 * the message number and the session id taken from the reply's RespURI between calls. alert()
 * resets both, so each alert opens a new session that carries credentials again. MergeDeviceCard
 * and DeviceCardProperties are also tested directly. Each fixture test gets its own temporary
 * folder with an account store that holds one account.
 */
#include "account_store.h"
#include "device_card_merge.h"
#include "device_card_properties.h"
#include "syncml_demo_server.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// The demo service's SyncML server driven message by message, as a client would.
namespace {
// The address the server is told it answers at; every RespURI it hands out starts with this.
const QString baseUrl = QStringLiteral("https://127.0.0.1:8443");

// A minimal vCard 2.1 with CR LF line ends, using the name for both N and FN.
QString card(const QString &name, const QString &number)
{
    return QStringLiteral("BEGIN:VCARD\r\nVERSION:2.1\r\nN:%1\r\nFN:%1\r\nTEL;CELL:%2\r\nEND:VCARD\r\n")
        .arg(name, number);
}

// One parsed server reply. bytes is the raw body size, which the size tests compare against the
// client's MaxMsgSize.
struct Answer {
    int httpStatus = 0;
    qsizetype bytes = 0;
    QDomDocument document;
    QDomElement body() const
    {
        return document.documentElement().firstChildElement(QStringLiteral("SyncBody"));
    }
    QString header(const char *name) const
    {
        return document.documentElement()
            .firstChildElement(QStringLiteral("SyncHdr"))
            .firstChildElement(QLatin1String(name))
            .text();
    }
    // True when the body carries Final, which marks the server's last message of its package.
    bool final() const { return !body().firstChildElement(QStringLiteral("Final")).isNull(); }
    // The Data of the status answering the command named cmd (and CmdRef, when given).
    QString status(const QString &cmd, const QString &cmdRef = {}) const
    {
        for (QDomElement s = body().firstChildElement(QStringLiteral("Status")); !s.isNull();
             s = s.nextSiblingElement(QStringLiteral("Status"))) {
            if (s.firstChildElement(QStringLiteral("Cmd")).text() == cmd
                && (cmdRef.isEmpty() || s.firstChildElement(QStringLiteral("CmdRef")).text() == cmdRef))
                return s.firstChildElement(QStringLiteral("Data")).text();
        }
        return {};
    }
    QDomElement command(const char *name) const { return body().firstChildElement(QLatin1String(name)); }
    // The item commands of the server's Sync: kind, the id they carry and the card.
    QList<std::tuple<QString, QString, QString>> items() const
    {
        QList<std::tuple<QString, QString, QString>> found;
        for (QDomElement c = command("Sync").firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            if (c.tagName() == QLatin1String("CmdID") || c.tagName() == QLatin1String("Target")
                || c.tagName() == QLatin1String("Source"))
                continue;
            const QDomElement item = c.firstChildElement(QStringLiteral("Item"));
            const QString source = item.firstChildElement(QStringLiteral("Source")).text();
            const QString target = item.firstChildElement(QStringLiteral("Target")).text();
            found.append({ c.tagName(), source.isEmpty() ? target : source,
                item.firstChildElement(QStringLiteral("Data")).text() });
        }
        return found;
    }
};

class Client {
public:
    // The device string becomes the message Source, and the server keys its per-device state by
    // it. maxMsgSize goes into every header.
    Client(SyncMLDemoServer &server, QString device, QString password = QStringLiteral("secret"),
        int maxMsgSize = 20000)
        : m_server(server)
        , m_device(std::move(device))
        , m_password(std::move(password))
        , m_maxMsgSize(maxMsgSize)
    {
    }

    // With final false, the Final tag is left off, so the message does not end the client's
    // package.
    Answer send(const QString &commands, bool final = true)
    {
        // Credentials are sent only while no session id is held, that is, in the first message
        // after alert().
        const bool first = m_session.isEmpty();
        QString header = QStringLiteral(
            "<SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto><SessionID>1</SessionID>"
            "<MsgID>%1</MsgID><Target><LocURI>%2</LocURI></Target><Source><LocURI>%3</LocURI></Source>")
                             .arg(++m_msgId)
                             .arg(baseUrl, m_device);
        if (first) {
            // Basic authentication: "user:password" in UTF-8, then base64.
            const QByteArray pair = (m_user + u':' + m_password).toUtf8().toBase64();
            header += QStringLiteral(
                "<Cred><Meta><Format xmlns=\"syncml:metinf\">b64</Format><Type xmlns=\"syncml:metinf\">"
                "syncml:auth-basic</Type></Meta><Data>%1</Data></Cred>")
                          .arg(QString::fromLatin1(pair));
        }
        header += QStringLiteral("<Meta><MaxMsgSize xmlns=\"syncml:metinf\">%1</MaxMsgSize></Meta></SyncHdr>")
                      .arg(m_maxMsgSize);
        const QString text
            = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><SyncML xmlns=\"SYNCML:SYNCML1.1\">")
            + header + QStringLiteral("<SyncBody>") + commands
            + (final ? QStringLiteral("<Final/>") : QString()) + QStringLiteral("</SyncBody></SyncML>");
        const SyncMLDemoServer::Reply reply = m_server.handle(text.toUtf8(), m_session);
        Answer answer;
        answer.httpStatus = reply.status;
        answer.bytes = reply.body.size();
        // A reply that is not XML records a failure that prints the raw body.
        EXPECT_TRUE(answer.document.setContent(reply.body)) << reply.body.constData();
        const QString respUri = answer.header("RespURI");
        // section(..., 1) keeps the text after the first "?sessionid=". When a reply has no
        // RespURI, the old session id stays.
        if (!respUri.isEmpty())
            m_session = respUri.section(QStringLiteral("?sessionid="), 1);
        return answer;
    }

    // before: commands of the first message ahead of the Alert, such as the DevInf Put.
    Answer alert(const char *code, const QString &last, const QString &next, const QString &before = {})
    {
        m_session.clear();
        m_msgId = 0;
        // Example: last "1", next "2" gives "<Last>1</Last><Next>2</Next>".
        const QString anchor = (last.isEmpty() ? QString() : QStringLiteral("<Last>%1</Last>").arg(last))
            + QStringLiteral("<Next>%1</Next>").arg(next);
        return send(before
            + QStringLiteral(
                "<Alert><CmdID>1</CmdID><Data>%1</Data><Item><Target><LocURI>All</LocURI></Target>"
                "<Source><LocURI>All</LocURI></Source><Meta><Anchor xmlns=\"syncml:metinf\">%2</Anchor>"
                "</Meta></Item></Alert>")
                  .arg(QLatin1String(code), anchor));
    }

    // A DevInf Put whose DevInf holds the given capabilities.
    static QString devInf(const QString &capabilities)
    {
        return QStringLiteral(
                   "<Put><CmdID>8</CmdID><Meta><Type "
                   "xmlns=\"syncml:metinf\">application/vnd.syncml-devinf+xml"
                   "</Type></Meta><Item><Source><LocURI>./devinf11</LocURI></Source><Data><DevInf "
                   "xmlns=\"syncml:devinf\"><VerDTD>1.1</VerDTD><DevID>7</DevID><DevTyp>workstation</DevTyp>"
                   "<DataStore><SourceRef>All</SourceRef></DataStore>")
            + capabilities + QStringLiteral("</DevInf></Data></Item></Put>");
    }

    static QString sync(const QString &items)
    {
        return QStringLiteral("<Sync><CmdID>2</CmdID><Target><LocURI>All</LocURI></"
                              "Target><Source><LocURI>All</LocURI></Source>")
            + items + QStringLiteral("</Sync>");
    }
    // The card goes in CDATA so its text needs no XML escaping. Source carries the client's local
    // id.
    static QString item(const char *kind, int cmdId, const QString &localId, const QString &text)
    {
        return QStringLiteral("<%1><CmdID>%2</CmdID><Meta><Type "
                              "xmlns=\"syncml:metinf\">text/x-vcard</Type></Meta><Item><Source>"
                              "<LocURI>%3</LocURI></Source><Data><![CDATA[%4]]></Data></Item></%1>")
            .arg(QLatin1String(kind))
            .arg(cmdId)
            .arg(localId, text);
    }
    // A Delete names the removed local id in its Target and carries no data.
    static QString remove(int cmdId, const QString &localId)
    {
        return QStringLiteral(
            "<Delete><CmdID>%1</CmdID><Item><Target><LocURI>%2</LocURI></Target></Item></Delete>")
            .arg(cmdId)
            .arg(localId);
    }
    // Tells the server which local id the client gave to each card the server added, so later
    // changes refer to it.
    static QString map(const QList<std::pair<QString, QString>> &pairs)
    {
        QString text = QStringLiteral("<Map><CmdID>9</CmdID><Target><LocURI>All</LocURI></"
                                      "Target><Source><LocURI>All</LocURI></Source>");
        for (const auto &[serverId, localId] : pairs)
            text += QStringLiteral(
                "<MapItem><Target><LocURI>%1</LocURI></Target><Source><LocURI>%2</LocURI></Source></MapItem>")
                        .arg(serverId, localId);
        return text + QStringLiteral("</Map>");
    }
    // Alert 222 asks the server for the next message of a package it has not finished.
    static QString nextMessage()
    {
        return QStringLiteral(
            "<Alert><CmdID>1</CmdID><Data>222</Data><Item><Target><LocURI>All</LocURI></Target>"
            "<Source><LocURI>All</LocURI></Source></Item></Alert>");
    }

    void setUser(const QString &user) { m_user = user; }
    QString session() const { return m_session; }

private:
    SyncMLDemoServer &m_server;
    // Default account. setUser changes it for a client that signs in as someone else.
    QString m_user = QStringLiteral("ana");
    QString m_device;
    QString m_password;
    int m_maxMsgSize;
    QString m_session;
    int m_msgId = 0;
};

class SyncMLDemoServerTest : public ::testing::Test {
protected:
    // The account exists before any test body runs; a failed set stops the test.
    void SetUp() override { ASSERT_TRUE(accounts.set(QStringLiteral("ana"), QStringLiteral("secret"))); }

    QTemporaryDir folder;
    AccountStore accounts { folder.path() };
    // The server keeps its stores under the same temporary folder as the accounts.
    SyncMLDemoServer server { folder.path(), accounts, baseUrl };
};
} // namespace

// A wrong password is answered with 401 on the header and no RespURI, so no session exists and no
// Alert comes back.
TEST_F(SyncMLDemoServerTest, WrongOrMissingLoginStartsNoSession)
{
    Client wrong(server, QStringLiteral("SendalixContactManager:ana"), QStringLiteral("nope"));
    const Answer refused = wrong.alert("201", {}, QStringLiteral("1"));
    EXPECT_EQ(refused.status(QStringLiteral("SyncHdr")), QStringLiteral("401"));
    EXPECT_TRUE(refused.header("RespURI").isEmpty());
    EXPECT_TRUE(refused.command("Alert").isNull());
}

// A phone first puts one card on the server. The desk then slow-syncs its two cards and gets the
// phone's card back. Later two-way syncs carry only changes.
TEST_F(SyncMLDemoServerTest, SlowThenTwoWaySyncExchangesChangesBothWays)
{
    // Another device put one card on the server first.
    Client phone(server, QStringLiteral("phone-1"));
    phone.alert("201", {}, QStringLiteral("p1"));
    phone.send(Client::sync(
        Client::item("Add", 3, QStringLiteral("900"), card(QStringLiteral("Rui"), QStringLiteral("911")))));

    Client desk(server, QStringLiteral("SendalixContactManager:ana"));
    Answer answer = desk.alert("201", {}, QStringLiteral("1"));
    // 212 on the header means the credentials were accepted.
    EXPECT_EQ(answer.status(QStringLiteral("SyncHdr")), QStringLiteral("212"));
    EXPECT_EQ(answer.status(QStringLiteral("Alert")), QStringLiteral("200"));
    // The server's own Alert echoes the slow-sync code the desk asked for.
    EXPECT_EQ(
        answer.command("Alert").firstChildElement(QStringLiteral("Data")).text(), QStringLiteral("201"));
    EXPECT_TRUE(answer.header("RespURI").startsWith(baseUrl + QStringLiteral("?sessionid=")));

    answer = desk.send(Client::sync(
        Client::item("Add", 3, QStringLiteral("10"), card(QStringLiteral("Ana"), QStringLiteral("912")))
        + Client::item("Add", 4, QStringLiteral("11"), card(QStringLiteral("José"), QStringLiteral("913")))));
    // CmdRef tells the two Add statuses apart; 201 means each card was added as new.
    EXPECT_EQ(answer.status(QStringLiteral("Add"), QStringLiteral("3")), QStringLiteral("201"));
    EXPECT_EQ(answer.status(QStringLiteral("Add"), QStringLiteral("4")), QStringLiteral("201"));
    // Only the phone's card comes down, because the desk already holds the two it sent.
    ASSERT_EQ(answer.items().size(), 1);
    const auto [kind, serverId, text] = answer.items().first();
    EXPECT_EQ(kind, QStringLiteral("Add"));
    // As the phone wrote it: the XML it travelled in does not change its line ends.
    EXPECT_EQ(text, card(QStringLiteral("Rui"), QStringLiteral("911")));
    EXPECT_TRUE(answer.final());
    // The desk maps the server's id for that card to its local id 12, which the later Delete
    // refers to.
    answer = desk.send(Client::map({ { serverId, QStringLiteral("12") } }));
    EXPECT_EQ(answer.status(QStringLiteral("Map")), QStringLiteral("200"));
    // Once the map is answered, the package is over and no Sync follows.
    EXPECT_TRUE(answer.command("Sync").isNull());

    // The phone deletes Rui's card, adds one and sees the two new cards of the desk.
    answer = phone.alert("200", QStringLiteral("p1"), QStringLiteral("p2"));
    EXPECT_EQ(answer.status(QStringLiteral("Alert")), QStringLiteral("200"));
    // The phone's message deletes its earlier card and adds a new one; in reply it receives the
    // desk's two cards.
    answer = phone.send(Client::sync(Client::remove(3, QStringLiteral("900"))
        + Client::item(
            "Add", 4, QStringLiteral("901"), card(QStringLiteral("Μαρία"), QStringLiteral("914")))));
    EXPECT_EQ(answer.status(QStringLiteral("Delete")), QStringLiteral("200"));
    EXPECT_EQ(answer.items().size(), 2);

    // The desk's two-way sync: its edit goes up, the phone's delete and add come down.
    answer = desk.alert("200", QStringLiteral("1"), QStringLiteral("2"));
    EXPECT_EQ(answer.status(QStringLiteral("Alert")), QStringLiteral("200"));
    EXPECT_EQ(
        answer.command("Alert").firstChildElement(QStringLiteral("Data")).text(), QStringLiteral("200"));
    answer = desk.send(Client::sync(Client::item(
        "Replace", 3, QStringLiteral("10"), card(QStringLiteral("Ana Maria"), QStringLiteral("912")))));
    EXPECT_EQ(answer.status(QStringLiteral("Replace")), QStringLiteral("200"));
    QStringList received;
    QString mariaId;
    for (const auto &[kind, id, text] : answer.items()) {
        // A Delete carries no card, so it is named by the local id from the map. Adds are named by
        // formatted name. The list is sorted because the order of commands is not fixed.
        received << kind + QLatin1Char(' ')
                + (kind == QLatin1String("Delete") ? id : CardFormattedName(text));
        if (kind == QLatin1String("Add"))
            mariaId = id;
    }
    received.sort();
    // "Delete 12" shows the server turned the phone's delete into the id the desk mapped.
    EXPECT_EQ(received, (QStringList { QStringLiteral("Add Μαρία"), QStringLiteral("Delete 12") }));

    // Nothing changed since: the next two-way sync brings nothing.
    desk.send(Client::map({ { mariaId, QStringLiteral("13") } }));
    desk.alert("200", QStringLiteral("2"), QStringLiteral("3"));
    answer = desk.send(Client::sync({}));
    EXPECT_TRUE(answer.items().isEmpty());
}

TEST_F(SyncMLDemoServerTest, AnchorMismatchTurnsTheSessionSlowAndPairsByName)
{
    Client desk(server, QStringLiteral("SendalixContactManager:ana"));
    desk.alert("201", {}, QStringLiteral("1"));
    desk.send(Client::sync(
        Client::item("Add", 3, QStringLiteral("10"), card(QStringLiteral("Ana"), QStringLiteral("912")))));
    // A message holding only Final closes the slow-sync session. The stored anchor stays "1".
    desk.send({});

    // Last "99" does not match the stored "1", so the Alert is answered with 508 and the server
    // demands a slow sync (201).
    Answer answer = desk.alert("200", QStringLiteral("99"), QStringLiteral("100"));
    EXPECT_EQ(answer.status(QStringLiteral("Alert")), QStringLiteral("508"));
    EXPECT_EQ(
        answer.command("Alert").firstChildElement(QStringLiteral("Data")).text(), QStringLiteral("201"));
    // The client resends everything under new ids; the server pairs Ana instead of doubling her.
    answer = desk.send(Client::sync(
        Client::item("Add", 3, QStringLiteral("20"), card(QStringLiteral("Ana"), QStringLiteral("912")))));
    // The resent card is answered 200 rather than 201 and nothing comes back: it was paired with
    // the stored card of the same name under the new id 20.
    EXPECT_EQ(answer.status(QStringLiteral("Add")), QStringLiteral("200"));
    EXPECT_TRUE(answer.items().isEmpty());
}

TEST_F(SyncMLDemoServerTest, LargePackageComesInMessagesWithinTheClientsSize)
{
    Client phone(server, QStringLiteral("phone-1"));
    phone.alert("201", {}, QStringLiteral("p1"));
    QString items;
    for (int i = 0; i < 40; ++i)
        items += Client::item("Add", i + 3, QString::number(100 + i),
            card(QStringLiteral("Person %1").arg(i), QStringLiteral("9%1").arg(i)));
    phone.send(Client::sync(items));

    // A MaxMsgSize of 4000 bytes forces the server to spread 40 cards over several messages.
    Client desk(server, QStringLiteral("SendalixContactManager:ana"), QStringLiteral("secret"), 4000);
    desk.alert("201", {}, QStringLiteral("1"));
    Answer answer = desk.send(Client::sync({}));
    QSet<QString> names;
    int messages = 1;
    // Each turn requests the next message with Alert 222 until Final appears. The cap of 50 stops
    // a reply that never ends from looping forever.
    while (!answer.final() && messages < 50) {
        EXPECT_LE(answer.bytes, 4000);
        for (const auto &[kind, id, text] : answer.items())
            names.insert(CardFormattedName(text));
        answer = desk.send(Client::nextMessage());
        ++messages;
    }
    for (const auto &[kind, id, text] : answer.items())
        names.insert(CardFormattedName(text));
    EXPECT_TRUE(answer.final());
    // More than three messages shows the package was really split, and 40 distinct names shows no
    // card was lost or repeated.
    EXPECT_GT(messages, 3);
    EXPECT_EQ(names.size(), 40);
}

// The client's size counts bytes: cards of many multi-byte characters fill a message sooner than
// their length in characters says.
TEST_F(SyncMLDemoServerTest, CardsOfMultiByteTextStayWithinTheClientsSize)
{
    Client phone(server, QStringLiteral("phone-1"));
    phone.alert("201", {}, QStringLiteral("p1"));
    // Each note has 4000 characters that take 3 bytes each in UTF-8, about 12000 bytes. The three
    // cards together pass 36000 bytes, well over the 20000-byte limit, while a count in characters
    // (about 12000) would let them fit in one message.
    const QString note(4000, QChar(0x4E2D));
    QString items;
    for (int i = 0; i < 3; ++i) {
        QString text = card(QStringLiteral("Person %1").arg(i), QStringLiteral("91%1").arg(i));
        text.insert(text.indexOf(QStringLiteral("END:VCARD")),
            QStringLiteral("NOTE:") + note + QStringLiteral("\r\n"));
        items += Client::item("Add", i + 3, QString::number(100 + i), text);
    }
    phone.send(Client::sync(items));

    Client desk(server, QStringLiteral("SendalixContactManager:ana"));
    desk.alert("201", {}, QStringLiteral("1"));
    Answer answer = desk.send(Client::sync({}));
    int cards = int(answer.items().size());
    // Bounded at 10 messages. Every message, the last one included, must stay within 20000 bytes,
    // and all three cards must arrive.
    for (int messages = 1; !answer.final() && messages < 10; ++messages) {
        EXPECT_LE(answer.bytes, 20000);
        answer = desk.send(Client::nextMessage());
        cards += int(answer.items().size());
    }
    EXPECT_LE(answer.bytes, 20000);
    EXPECT_EQ(cards, 3);
}

TEST_F(SyncMLDemoServerTest, BadInputIsRefusedWithoutASession)
{
    // Non-XML input, a document with a DTD entity, an unknown session id (404) and a body one byte
    // over maxBodyBytes are all refused with no session made.
    EXPECT_EQ(server.handle("not xml at all", {}).status, 400);
    EXPECT_EQ(server.handle("<!DOCTYPE x [<!ENTITY a \"aaaa\">]><SyncML/>", {}).status, 400);
    EXPECT_EQ(server.handle("<SyncML><SyncHdr/><SyncBody/></SyncML>", QStringLiteral("12345")).status, 404);
    EXPECT_EQ(server.handle(QByteArray(SyncMLDemoServer::maxBodyBytes + 1, 'a'), {}).status, 400);
    // A message without credentials still gets a 200 reply whose Status carries 407, asking for
    // credentials.
    const SyncMLDemoServer::Reply noLogin = server.handle(
        "<SyncML><SyncHdr><MsgID>1</MsgID></SyncHdr><SyncBody><Final/></SyncBody></SyncML>", {});
    EXPECT_EQ(noLogin.status, 200);
    EXPECT_TRUE(noLogin.body.contains("<Data>407</Data>"));
}

namespace {
// What our own client says it carries.
const QString ourCapabilities = QStringLiteral(
    "<CTCap><CTType>text/x-vcard</CTType><PropName>BEGIN</PropName><ValEnum>VCARD</ValEnum>"
    "<PropName>END</PropName><ValEnum>VCARD</ValEnum><PropName>VERSION</PropName><ValEnum>2.1</ValEnum>"
    "<PropName>N</PropName><PropName>FN</PropName><PropName>TEL</PropName></CTCap>");

// A card from a device that holds more than names and numbers: a grouped number, a
// quoted-printable address with a soft break and a folded note.
const QString fullCard = QStringLiteral("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ana\r\nFN:Ana\r\n"
                                        "item2.TEL;CELL:911\r\nEMAIL;INTERNET:ana@example.test\r\n"
                                        "ORG:Sendalix\r\nADR;HOME;ENCODING=QUOTED-PRINTABLE:;;Rua das=\r\n"
                                        " Flores 1;Lisboa;;1000-001;Portugal\r\nNOTE:a note folded\r\n"
                                        " over two lines\r\nEND:VCARD\r\n");

// The card a device that slow-syncs for the first time receives under the given name.
std::string cardOnServer(SyncMLDemoServer &server, const QString &name)
{
    // A new device name for each call makes a fresh slow sync, which sends every stored card. The
    // result is empty when no card has that formatted name.
    Client reader(server, QStringLiteral("reader-") + name);
    reader.alert("201", {}, QStringLiteral("r1"));
    for (const auto &[kind, id, text] : reader.send(Client::sync({})).items()) {
        if (CardFormattedName(text) == name)
            return text.toStdString();
    }
    return {};
}
} // namespace

// A Replace from a device that declared N, FN and TEL in its DevInf changes only those properties.
// The stored e-mail, organization, address and note survive, and the grouped item2.TEL is
// replaced. Both CTCap layouts count, and property names match whatever their case. With no CTCap,
// or one for another content type only, the sent card replaces the stored one whole.
TEST(SyncMLDemoServerCapabilitiesTest, ReplaceKeepsWhatTheDeviceDoesNotHold)
{
    const QString merged = QStringLiteral(
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ana Maria\r\nFN:Ana Maria\r\nTEL;CELL:999\r\nTEL;HOME:210\r\n"
        "EMAIL;INTERNET:ana@example.test\r\nORG:Sendalix\r\nADR;HOME;ENCODING=QUOTED-PRINTABLE:;;Rua das=\r\n"
        " Flores 1;Lisboa;;1000-001;Portugal\r\nNOTE:a note folded\r\n over two lines\r\nEND:VCARD\r\n");
    const QString whole = QStringLiteral("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ana Maria\r\nFN:Ana Maria\r\n"
                                         "TEL;CELL:999\r\nTEL;HOME:210\r\nEND:VCARD\r\n");
    const struct {
        const char *name;
        QString capabilities;
        QString expected;
    } cases[] = {
        { "our client's CTCap", ourCapabilities, merged },
        { "properties nested in the data store",
            QStringLiteral("<DataStore><SourceRef>All</SourceRef><CTCap><CTType>text/vcard</CTType>"
                           "<VerCT>3.0</VerCT><Property><PropName>n</PropName></Property><Property>"
                           "<PropName>FN</PropName></Property><Property><PropName>TEL</PropName>"
                           "</Property></CTCap></DataStore>"),
            merged },
        { "no CTCap", {}, whole },
        { "a CTCap for another type only",
            QStringLiteral("<CTCap><CTType>text/x-vcalendar</CTType><PropName>N</PropName></CTCap>"), whole },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, accounts and server, so no stored card carries over
        // between cases.
        QTemporaryDir folder;
        AccountStore accounts(folder.path());
        ASSERT_TRUE(accounts.set(QStringLiteral("ana"), QStringLiteral("secret")));
        SyncMLDemoServer server(folder.path(), accounts, baseUrl);
        Client phone(server, QStringLiteral("phone-1"));
        phone.alert("201", {}, QStringLiteral("p1"));
        phone.send(Client::sync(Client::item("Add", 3, QStringLiteral("900"), fullCard)));

        // The desk pairs its Ana with the stored one, then renames her and changes her numbers in
        // a later session that sends no DevInf.
        Client desk(server, QStringLiteral("SendalixContactManager:ana"));
        // The DevInf goes only with the first session's Alert. The later Replace relies on what
        // the server kept for this device.
        desk.alert("201", {}, QStringLiteral("1"), Client::devInf(c.capabilities));
        Answer answer = desk.send(Client::sync(Client::item(
            "Add", 3, QStringLiteral("10"), card(QStringLiteral("Ana"), QStringLiteral("911")))));
        EXPECT_EQ(answer.status(QStringLiteral("Add")), QStringLiteral("200"));
        answer = desk.alert("200", QStringLiteral("1"), QStringLiteral("2"));
        EXPECT_EQ(answer.status(QStringLiteral("Alert")), QStringLiteral("200"));
        answer = desk.send(Client::sync(Client::item("Replace", 3, QStringLiteral("10"),
            QStringLiteral("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ana Maria\r\nFN:Ana Maria\r\nTEL;CELL:999\r\n"
                           "TEL;HOME:210\r\nEND:VCARD\r\n"))));
        EXPECT_EQ(answer.status(QStringLiteral("Replace")), QStringLiteral("200"));

        EXPECT_EQ(cardOnServer(server, QStringLiteral("Ana Maria")), c.expected.toStdString());
    }
}

// MergeDeviceCard keeps the stored card and takes from the sent one only the properties in held.
// Group prefixes and letter case do not change which property a line is. A held property missing
// from the sent card is dropped. A property that is not held is taken only where the stored card
// has none. Continued lines stay attached to their property. Bare LF becomes CR LF. BEGIN, VERSION
// and END come once.
TEST(DeviceCardMergeTest, MergesPropertyByProperty)
{
    const struct {
        const char *name;
        QString stored;
        QString sent;
        QStringList held;
        QString expected;
    } cases[] = {
        { "grouped and lower-case names are the property they name",
            QStringLiteral("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:A\r\nitem1.TEL:1\r\ntel;home:2\r\n"
                           "EMAIL:a@b\r\nEND:VCARD\r\n"),
            QStringLiteral("BEGIN:VCARD\r\nFN:A\r\nTEL:3\r\nEND:VCARD\r\n"), { "FN", "TEL" },
            QStringLiteral("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:A\r\nTEL:3\r\nEMAIL:a@b\r\nEND:VCARD\r\n") },
        { "a held property the device left out is removed",
            QStringLiteral("BEGIN:VCARD\r\nFN:A\r\nNOTE:old\r\nORG:O\r\nEND:VCARD\r\n"),
            QStringLiteral("BEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\n"), { "FN", "NOTE" },
            QStringLiteral("BEGIN:VCARD\r\nFN:B\r\nORG:O\r\nEND:VCARD\r\n") },
        { "a property sent but not held is taken only where the stored card has none",
            QStringLiteral("BEGIN:VCARD\r\nFN:A\r\nORG:Old\r\nEND:VCARD\r\n"),
            QStringLiteral("BEGIN:VCARD\r\nFN:A\r\nORG:New\r\nTITLE:Boss\r\nEND:VCARD\r\n"), { "FN" },
            QStringLiteral("BEGIN:VCARD\r\nFN:A\r\nTITLE:Boss\r\nORG:Old\r\nEND:VCARD\r\n") },
        { "folded, soft-broken and base64 lines stay whole; bare line feeds become CR LF",
            QStringLiteral("BEGIN:VCARD\nFN:A\nNOTE;ENCODING=QUOTED-PRINTABLE:call=\nTEL:1 later\n"
                           "PHOTO;ENCODING=BASE64:AAAA\n BBBB\n\nTEL:2\nEND:VCARD\n"),
            QStringLiteral("BEGIN:VCARD\r\nFN:An\r\n a\r\nTEL:3\r\nEND:VCARD\r\n"), { "FN", "TEL" },
            QStringLiteral("BEGIN:VCARD\r\nFN:An\r\n a\r\nTEL:3\r\nNOTE;ENCODING=QUOTED-PRINTABLE:call=\r\n"
                           "TEL:1 later\r\nPHOTO;ENCODING=BASE64:AAAA\r\n BBBB\r\n\r\nEND:VCARD\r\n") },
        { "the frame comes once, from the stored card where it has it",
            QStringLiteral("BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n"),
            QStringLiteral("BEGIN:VCARD\r\nVERSION:2.1\r\nBEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\nEND:VCARD\r\n"),
            { "BEGIN", "END", "VERSION", "FN" },
            QStringLiteral("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:B\r\nEND:VCARD\r\n") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as std::string so a mismatch prints both cards.
        EXPECT_EQ(MergeDeviceCard(c.stored, c.sent, c.held).toStdString(), c.expected.toStdString());
    }
}

TEST_F(SyncMLDemoServerTest, HostileDevInfIsKeptWithinBounds)
{
    // The DevInf holds an oversized 100000-character name, a name with a colon, "tel" and "TEL",
    // and 5000 more names.
    QString capabilities = QStringLiteral("<CTCap><CTType>text/x-vcard</CTType>");
    capabilities += QStringLiteral("<PropName>%1</PropName>").arg(QString(100000, u'A'));
    capabilities
        += QStringLiteral("<PropName>EMAIL:x</PropName><PropName>tel</PropName><PropName>TEL</PropName>");
    for (int i = 0; i < 5000; ++i)
        capabilities += QStringLiteral("<PropName>X-P%1</PropName>").arg(i);
    capabilities += QStringLiteral("</CTCap>");

    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral("<DevInf>%1</DevInf>").arg(capabilities)));
    // The long name and the colon name are dropped. "tel" and "TEL" become one TEL, which comes
    // first, and the list is cut at maxDeviceCardProperties. Since TEL takes one slot, the last
    // kept name is X-P(max - 2). For a cap of 50, that is TEL plus X-P0 to X-P48.
    const QStringList properties = DeviceCardProperties(document.documentElement());
    ASSERT_EQ(properties.size(), maxDeviceCardProperties);
    EXPECT_EQ(properties.first(), QStringLiteral("TEL"));
    EXPECT_EQ(properties.last(), QStringLiteral("X-P%1").arg(maxDeviceCardProperties - 2));

    // The server answers and keeps no more than that with the device.
    Client desk(server, QStringLiteral("SendalixContactManager:ana"));
    const Answer answer = desk.alert("201", {}, QStringLiteral("1"), Client::devInf(capabilities));
    EXPECT_EQ(answer.status(QStringLiteral("Put")), QStringLiteral("200"));
    EXPECT_EQ(answer.status(QStringLiteral("Alert")), QStringLiteral("200"));
    desk.send(Client::sync({}));
    // The server writes one JSON store per account under "syncml". Its size under 10000 bytes
    // shows the dropped names were not saved.
    const QDir stores(folder.path() + QStringLiteral("/syncml"));
    const QStringList files = stores.entryList({ QStringLiteral("*.json") });
    ASSERT_EQ(files.size(), 1);
    QFile file(stores.filePath(files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_LT(file.size(), 10000);
    const QJsonObject devices
        = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("devices")).toObject();
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices.begin()->toObject().value(QStringLiteral("properties")).toArray().size(),
        maxDeviceCardProperties);
}

// One account's many sessions cannot shut the others out: a device's new session ends its last
// one, a user's oldest ends once they hold the most a user may, and a busy server never says 401.
TEST_F(SyncMLDemoServerTest, OneAccountCannotFillTheServer)
{
    ASSERT_TRUE(accounts.set(QStringLiteral("bea"), QStringLiteral("other")));
    std::vector<std::unique_ptr<Client>> devices;
    for (int i = 0; i <= SyncMLDemoServer::maxSessionsPerUser; ++i) {
        devices.push_back(std::make_unique<Client>(server, QStringLiteral("SendalixContactManager:ana:%1").arg(i)));
        ASSERT_EQ(devices.back()->alert("201", {}, QStringLiteral("1")).status(QStringLiteral("SyncHdr")), "212");
    }
    // Probes a session with an empty message. A 404 means the server no longer knows it.
    const auto alive = [&](const QString &session) { return server.handle("<SyncML><SyncHdr/><SyncBody/></SyncML>", session).status != 404; };
    // The oldest session was ended to make room for the newest, and all the others stay alive.
    EXPECT_FALSE(alive(devices.front()->session()));
    for (std::size_t i = 1; i < devices.size(); ++i)
        EXPECT_TRUE(alive(devices[i]->session())) << i;

    const QString before = devices.back()->session();
    // A device that alerts again ends its own earlier session and no other.
    ASSERT_EQ(devices.back()->alert("201", {}, QStringLiteral("1")).status(QStringLiteral("SyncHdr")), "212");
    EXPECT_FALSE(alive(before));
    EXPECT_TRUE(alive(devices[1]->session()));

    Client other(server, QStringLiteral("SendalixContactManager:bea"), QStringLiteral("other"));
    other.setUser(QStringLiteral("bea"));
    // Another account still signs in with 212: a full user does not lock out the rest.
    EXPECT_EQ(other.alert("201", {}, QStringLiteral("1")).status(QStringLiteral("SyncHdr")), "212");
}
