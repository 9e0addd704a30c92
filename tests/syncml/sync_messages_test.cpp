/*
 * Runs the message builder and answer reader through the fixture's queued server answers, and also
 * tests the XML writer and answer parser on their own. Outgoing text is compared byte for byte
 * with captured fixture files, and session fields are checked after each ExchangeMessage reads an
 * answer. Each queued answer is used by one exchange, in queue order. BeginMessage starts a fresh
 * outgoing message: CmdIDs count again from 1 and map entries are dropped. So every Add… call in a
 * test must come after it.
 */
#include "qt_printers.h"
#include "sync_answer.h"
#include "sync_xml_writer.h"
#include "syncml_fixture.h"
#include "vcard_codec.h"

namespace {

// FindNodeText trims whitespace, reads CDATA, and matches names with case kept. It gives an empty
// string for a missing path, as the SyncAnswer tests below show.
QString text(const QDomNode &node, const QStringList &path)
{
    return FindNodeText(node, path);
}

// Path from an Add or Replace command to the vCard text it carries.
const QStringList itemData { QStringLiteral("Item"), QStringLiteral("Data") };

}

using SyncMessagesTest = SyncFixture;

// The engine's first two exchanges, compared as text with captured messages; the server's
// answers have the shape a real server gives.
TEST_F(SyncMessagesTest, FirstAndSecondMessagesOfASession)
{
    // Both answers are queued before the first exchange; each ExchangeMessage takes the next one.
    queueAnswer("server_answer_1.xml");
    queueAnswer("server_answer_2.xml");

    beginFirstMessage();
    // The captured file holds a host placeholder that syncFixture fills in, so the test does not
    // depend on the port the fixture server got.
    EXPECT_EQ(m_messages.OutgoingText(), syncFixture("first_message.xml", host()));
    ASSERT_TRUE(m_messages.ExchangeMessage()) << m_session.errorText.toStdString();
    // The server records each request, so the body that went out must equal the text OutgoingText
    // showed before the exchange.
    EXPECT_EQ(m_server.requests().at(0).body, syncFixture("first_message.xml", host()));

    const QDomElement root = m_messages.AnswerRoot();
    // The header fields checked after this are read from the answer by ExchangeMessage itself, not
    // by the test.
    EXPECT_EQ(text(root, { "SyncBody", "Status", "Data" }), "212");
    EXPECT_EQ(m_session.serverMsgID, "1");
    EXPECT_EQ(m_session.serverTarget, "SendalixContactManager:ana");
    EXPECT_EQ(m_session.serverSource, host() + "/sync");
    EXPECT_EQ(m_session.serverMaxMsgSize, 150000);

    // What the engine does with a first answer whose header status is 212.
    m_session.authenticatedAs = m_session.hostAddress + ":" + m_session.userName;
    // After a 212 the credentials are not sent again, which the captured second message relies on.
    m_session.sendCredentials = false;
    // Later requests go to this address; the target check further down depends on it.
    m_session.targetAddress = text(root, { "SyncHdr", "RespURI" });
    m_messages.BeginMessage();
    // Statuses come before the Sync because CmdIDs are handed out in the order commands are added,
    // and the captured second message fixes those ids.
    for (const QDomElement &command : m_messages.ServerBodyCommands()) {
        if (command.tagName() != "Status" && command.tagName() != "Final")
            m_messages.AddStatusFor(command, "200");
    }
    QDomElement sync = m_messages.AddSync();
    // AddItemCommand returns the item's id: for the Replace it is the id passed in (3), and for
    // the Add it is 8, as the captured message has it.
    EXPECT_EQ(m_messages.AddItemCommand(sync, "Add", "Ana", "912"), "8");
    EXPECT_EQ(m_messages.AddItemCommand(sync, "Replace", QString::fromUtf8("José"), "", "3"), "3");
    // A Delete carries only the id of the item to remove.
    m_messages.AddDeleteCommand(sync, "4");
    ASSERT_TRUE(m_messages.ExchangeMessage()) << m_session.errorText.toStdString();
    // Exactly two requests: the first exchange and this one.
    ASSERT_EQ(m_server.requests().size(), 2);
    EXPECT_EQ(m_server.requests().at(1).body, syncFixture("second_message.xml", host()));
    // Later messages go to the RespURI.
    EXPECT_EQ(m_server.requests().at(1).target, "/sync?sessionid=7");

    // The server's Sync: three cards of the kinds it sends, and a Delete.
    EXPECT_EQ(m_session.serverSource, host() + "/sync");
    // The second answer's body holds three commands, and its Sync is the one at index 1.
    const QList<QDomElement> commands = m_messages.ServerBodyCommands();
    ASSERT_EQ(commands.size(), 3);
    const QDomElement serverSync = commands.at(1);
    EXPECT_EQ(text(serverSync, { "Target", "LocURI" }), "contacts");
    // The cards are listed in the order the server's Sync holds them. The loop walks sibling
    // elements, so both their order and their count matter; the non-ASCII names check UTF-8
    // decoding.
    const struct {
        const char *command;
        const char *name;
        const char *mobile;
    } expected[] = {
        { "Add", "Νίκος Παπαδόπουλος", "+30 694 123 4567" },
        { "Replace", "Maria da Conceição Antónia Fernandes de Sousa €", "913 000 000" },
        { "Add", "Rui", "961" },
    };
    // Each pass moves to the next sibling, so after the third card the element reached must be the
    // Delete.
    QDomElement item = serverSync.firstChildElement("Add");
    for (const auto &card : expected) {
        SCOPED_TRACE(card.name);
        ASSERT_EQ(item.tagName(), card.command);
        // ReadContactVCard gives an empty optional for a card it cannot read.
        const std::optional<ContactCard> read = ReadContactVCard(text(item, itemData));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->name, QString::fromUtf8(card.name));
        EXPECT_EQ(read->mobile, QString::fromUtf8(card.mobile));
        item = item.nextSiblingElement();
    }
    EXPECT_EQ(item.tagName(), "Delete");
    EXPECT_EQ(text(item, { "Item", "Target", "LocURI" }), "4");
}

// A real server's Sync: its own item id, a raw UTF-8 card with LF line ends in a CDATA section,
// and its address with the session in it.
TEST_F(SyncMessagesTest, ReadsTheServersSyncAsCaptured)
{
    // No first message is needed here: BeginMessage alone is enough for an exchange to read a
    // queued answer.
    queueAnswer("server_answer_sync.xml");
    m_messages.BeginMessage();
    ASSERT_TRUE(m_messages.ExchangeMessage()) << m_session.errorText.toStdString();
    EXPECT_EQ(m_session.serverSource, host() + "/sync");
    EXPECT_EQ(m_session.serverMsgID, "2");
    // In this captured answer the Sync is the fifth body command.
    const QDomElement sync = m_messages.ServerBodyCommands().at(4);
    ASSERT_EQ(sync.tagName(), "Sync");
    const QDomElement add = sync.firstChildElement("Add");
    EXPECT_EQ(text(add, { "Item", "Source", "LocURI" }), "nikos.vcf");
    // The server names the item only by its own Source id; no Target is sent.
    EXPECT_TRUE(FindNode(add, { "Item", "Target" }).isNull());
    const std::optional<ContactCard> card = ReadContactVCard(text(add, itemData));
    ASSERT_TRUE(card);
    // The card was raw UTF-8 with LF line ends inside CDATA, and it still decodes to the full name
    // and number.
    EXPECT_EQ(card->name, QString::fromUtf8("Níkos Π"));
    EXPECT_EQ(card->mobile, "+30 694");
}

// A Status echoes MsgRef from the session and CmdRef from the command, and adds SourceRef and the
// anchor Item only when the command holds them. The Get's Meta is not echoed.
TEST_F(SyncMessagesTest, StatusesCarryOnlyWhatTheCommandHolds)
{
    const QByteArray answer = "<SyncML><SyncBody>"
                              "<Get><CmdID>4</CmdID><Meta/></Get>"
                              "<Alert><CmdID>5</CmdID><Item><Source><LocURI>db</LocURI></Source>"
                              "<Meta><Anchor><Last>L</Last></Anchor></Meta></Item></Alert>"
                              "</SyncBody></SyncML>";
    const std::optional<QDomDocument> document = SyncAnswer::Parse(answer);
    ASSERT_TRUE(document);
    const QDomElement body = document->documentElement().firstChildElement("SyncBody");
    // Set by hand because no exchange took place; it becomes every Status's MsgRef.
    m_session.serverMsgID = "3";
    m_messages.BeginMessage();
    m_messages.AddStatusFor(body.firstChildElement("Get"), "200");
    m_messages.AddStatusFor(body.firstChildElement("Alert"), "508");
    const QString sent = QString::fromUtf8(m_messages.OutgoingText());
    // The Get's status is the first command of the new message, hence CmdID 1. Indentation is two
    // spaces per level, with CRLF line ends.
    EXPECT_TRUE(sent.contains("    <Status>\r\n"
                              "      <CmdID>1</CmdID>\r\n"
                              "      <MsgRef>3</MsgRef>\r\n"
                              "      <CmdRef>4</CmdRef>\r\n"
                              "      <Cmd>Get</Cmd>\r\n"
                              "      <Data>200</Data>\r\n"
                              "    </Status>\r\n"))
        << sent.toStdString();
    // The Alert's Last anchor goes back inside Item/Data, next to the 508.
    EXPECT_TRUE(sent.contains("      <Cmd>Alert</Cmd>\r\n"
                              "      <SourceRef>db</SourceRef>\r\n"
                              "      <Data>508</Data>\r\n"
                              "      <Item>\r\n"
                              "        <Data>\r\n"
                              "          <Anchor>\r\n"
                              "            <Last>L</Last>\r\n"
                              "          </Anchor>\r\n"))
        << sent.toStdString();
}

TEST_F(SyncMessagesTest, MapIsWrittenOnlyWithEntries)
{
    m_messages.BeginMessage();
    // AddMap returns the number of entries it wrote; with none, no Map element is added at all.
    EXPECT_EQ(m_messages.AddMap(), 0);
    EXPECT_FALSE(m_messages.OutgoingText().contains("<Map>"));

    // Each pair is (target, source): here "20" goes in MapItem's Target and "9" in its Source.
    m_session.mapEntries = { { "20", "9" }, { "21", "10" } };
    EXPECT_EQ(m_messages.AddMap(), 2);
    EXPECT_TRUE(m_messages.OutgoingText().contains("    <Map>\r\n"
                                                   "      <CmdID>1</CmdID>\r\n"
                                                   "      <Target>\r\n"
                                                   "        <LocURI>contacts</LocURI>\r\n"
                                                   "      </Target>\r\n"
                                                   "      <Source>\r\n"
                                                   "        <LocURI>contacts</LocURI>\r\n"
                                                   "      </Source>\r\n"
                                                   "      <MapItem>\r\n"
                                                   "        <Target>\r\n"
                                                   "          <LocURI>20</LocURI>\r\n"
                                                   "        </Target>\r\n"
                                                   "        <Source>\r\n"
                                                   "          <LocURI>9</LocURI>\r\n"
                                                   "        </Source>\r\n"
                                                   "      </MapItem>\r\n"));
    // A new message starts with no entries.
    m_messages.BeginMessage();
    // BeginMessage empties the entries, so a map is sent only in the message it was added to.
    EXPECT_TRUE(m_session.mapEntries.isEmpty());
}

TEST_F(SyncMessagesTest, DrawsADeviceNumberOnceWhenNoneIsSet)
{
    // "0" counts as no number set, so the first Put draws one.
    m_session.deviceNumber = "0";
    m_messages.BeginMessage();
    m_messages.AddDevInfPut();
    const QString drawn = m_session.deviceNumber;
    bool number = false;
    // The drawn number must parse as an integer and stay at or under 89999998.
    EXPECT_LE(drawn.toInt(&number), 89999998);
    EXPECT_TRUE(number);
    // A second Put keeps the number already drawn.
    m_messages.AddDevInfPut();
    EXPECT_EQ(m_session.deviceNumber, drawn);
}

// Attributes escape the quote, < and &, and text escapes <, & and >. A CDATA holding "]]>" is
// split into two sections, so that parsing it again gives the original text.
TEST(SyncXmlWriter, EscapesTextAndSplitsCdataTerminators)
{
    QDomDocument document;
    QDomElement root = document.createElement("R");
    root.setAttribute("a", "x\"<&");
    document.appendChild(root);
    QDomElement text = document.createElement("T");
    text.appendChild(document.createTextNode("a<b&c>"));
    root.appendChild(text);
    QDomElement data = document.createElement("D");
    data.appendChild(document.createCDATASection("x]]>y"));
    root.appendChild(data);
    EXPECT_EQ(SyncXmlWriter::MessageBody(document),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><R a=\"x&quot;&lt;&amp;\">\r\n"
        "  <T>a&lt;b&amp;c&gt;</T>\r\n"
        "  <D><![CDATA[x]]]]><![CDATA[>y]]></D>\r\n"
        "</R>\r\n");
    // Round trip: the element's text, parsed again, must give back the original CDATA content.
    const std::optional<QDomDocument> back
        = SyncAnswer::Parse("<SyncML>" + SyncXmlWriter::ElementText(data, 0).toUtf8() + "</SyncML>");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->documentElement().firstChildElement("D").text(), "x]]>y");
}

TEST(SyncAnswer, FindsNodesAndTheirText)
{
    // Whitespace around both the text and the CDATA is trimmed by FindNodeText.
    const std::optional<QDomDocument> document
        = SyncAnswer::Parse("<SyncML>\n  <A>\n    <B> text </B>\n"
                            "    <C>\n<![CDATA[ card ]]>\n    </C>\n"
                            "    <D><E/></D>\n    <b>lower</b>\n  </A>\n"
                            "</SyncML>");
    ASSERT_TRUE(document);
    const QDomElement root = document->documentElement();
    // An empty path gives the starting node itself.
    EXPECT_EQ(FindNode(root, {}), root);
    EXPECT_EQ(FindNodeText(root, { "A", "B" }), "text");
    EXPECT_EQ(FindNodeText(root, { "A", "C" }), "card");
    // An element with only child elements and no text yields an empty string.
    EXPECT_EQ(FindNodeText(root, { "A", "D" }), "");
    EXPECT_EQ(FindNodeText(root, { "A", "b" }), "lower");
    // A missing middle step gives a null node and an empty text.
    EXPECT_TRUE(FindNode(root, { "A", "X", "B" }).isNull());
    EXPECT_EQ(FindNodeText(root, { "A", "X", "B" }), "");
    // Names match with case kept: "a" finds nothing, while "b" and "B" are told apart above.
    EXPECT_EQ(FindNodeText(root, { "a" }), "");
}

TEST(SyncAnswer, RefusesWhatIsNotASyncMLDocument)
{
    // Refused in turn: no bytes, a root that is not SyncML, unclosed tags, plain text, and nesting
    // that reaches maxDepth levels below the SyncML root.
    for (const QByteArray &bytes : { QByteArray(), QByteArray("<html><body>500</body></html>"),
             QByteArray("<SyncML><SyncHdr>"), QByteArray("SyncML"),
             QByteArray("<SyncML>") + QByteArray("<a>").repeated(SyncAnswer::maxDepth)
                 + QByteArray("</a>").repeated(SyncAnswer::maxDepth) + "</SyncML>" })
        EXPECT_FALSE(SyncAnswer::Parse(bytes)) << bytes.left(80).toStdString();
}
