/*
 * Feeds the vCard codec and the server-answer path damaged, truncated and deliberately costly
 * input and only requires that nothing crashes and that every call returns within a time limit.
 * Real cards and fixture answers are cut at every prefix length and then passed through a seeded
 * mutator many times. The mutator overwrites bytes, inserts tokens that matter to vCard or XML,
 * deletes ranges, copies ranges and truncates. The answer fixture reads each damaged answer the
 * way the engine does and builds a reply with a status for every command and child element.
 */
#include "qt_printers.h"
#include "sync_answer.h"
#include "syncml_fixture.h"
#include "vcard_codec.h"

#include <QElapsedTimer>
#include <random>

namespace {

// Real cards of every kind the codec meets: ours, and the three a server sends.
QList<QByteArray> realCards()
{
    // Besides two cards built by the codec, the list covers a quoted-printable soft break in the
    // middle of an escape, empty properties, a folded continuation line and a quoted parameter
    // that contains a semicolon.
    return {
        BuildContactVCard("Ana", "912").toUtf8(),
        BuildContactVCard(
            QString::fromUtf8("Maria da Conceição Antónia Fernandes de Sousa e Albuquerque"), "+351 912")
            .toUtf8(),
        QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Concei=C3=A7=C3="
                   "A3o;Maria\r\n"
                   "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Maria da Concei=C3=\r\n=A7=C3=A3o\r\n"
                   "TEL;TYPE=CELL:913\r\nEND:VCARD\r\n"),
        QByteArray(
            "\xEF\xBB\xBF"
            "BEGIN:VCARD\r\nVERSION:2.1\r\nREV:20261214T111110Z\r\nN;CHARSET=UTF-8:\xCE\x9D\xCE\xAF;;;;\r\n"
            "FN;CHARSET=UTF-8:\xCE\x9D\xCE\xAF\xCE\xBA\r\nNOTE:\r\nADR:;;;;;;\r\nX-EVOLUTION-FILE-AS:\r\n"
            "TEL;CELL:\r\nTEL;CELL;VOICE:+30 694\r\nitem1.EMAIL;type=\"a;b\":x@y\r\n "
            "folded\r\nEND:VCARD\r\n"),
    };
}

QList<QByteArray> realAnswers()
{
    return { syncFixture("server_answer_1.xml"), syncFixture("server_answer_2.xml"),
        syncFixture("server_answer_sync.xml"), syncFixture("first_message.xml"),
        syncFixture("second_message.xml") };
}

// Inserted tokens are the separators and markers both parsers branch on: escapes, every kind of
// line end, CDATA and comment edges, an entity declaration with its reference, stray high bytes
// and a NUL byte.
const QByteArray tokens[] = { "=", "=\r\n", ":", ";", "\r\n", "\n", "\r", " ", "\t", "BEGIN:VCARD",
    "END:VCARD", "ENCODING=QUOTED-PRINTABLE", "CHARSET=UTF-8", "\"", "\\", "<", ">", "&", "]]>", "<![CDATA[",
    "&#13;", "</", "<!DOCTYPE a [<!ENTITY e \"x\">]>", "&e;", "\xC3", "\xFF", QByteArray(1, '\0'), "<Item>",
    "</SyncBody>" };

QByteArray mutated(QByteArray bytes, std::mt19937 &random)
{
    // Each mutation applies between 1 and 8 edits, and each edit can change the length that later
    // edits see.
    const int edits = std::uniform_int_distribution(1, 8)(random);
    for (int edit = 0; edit < edits; ++edit) {
        // The range includes size(), which is a valid position for insert and truncate;
        // overwriting needs an existing index, so case 0 clamps the position to size() - 1.
        const auto at = [&] { return std::uniform_int_distribution<qsizetype>(0, bytes.size())(random); };
        switch (std::uniform_int_distribution(0, 4)(random)) {
        case 0:
            if (!bytes.isEmpty())
                bytes[std::min(at(), bytes.size() - 1)] = static_cast<char>(random());
            break;
        case 1:
            bytes.insert(at(), tokens[random() % std::size(tokens)]);
            break;
        case 2: {
            const qsizetype from = at();
            bytes.remove(from, std::uniform_int_distribution<qsizetype>(0, 40)(random));
            break;
        }
        case 3: {
            const qsizetype from = at();
            // The two at() calls draw separately, so up to 200 bytes copied from one place can
            // land anywhere, including inside the copied range.
            bytes.insert(at(), bytes.mid(from, std::uniform_int_distribution<qsizetype>(0, 200)(random)));
            break;
        }
        default:
            bytes.truncate(at());
        }
    }
    return bytes;
}

}

// Reads an answer the way the engine does: every command, its references, anchors and card.
class AnswerRobustnessTest : public SyncFixture {
protected:
    void readAnswer(const QByteArray &bytes)
    {
        // Input that does not parse ends here, because the engine would not read such an answer
        // any further.
        const std::optional<QDomDocument> answer = SyncAnswer::Parse(bytes);
        if (!answer)
            return;
        const QDomElement root = answer->documentElement();
        m_session.serverMsgID = FindNodeText(root, { "SyncHdr", "MsgID" });
        // The result is discarded; the lookup runs only to exercise the path search on damaged
        // trees.
        FindNodeText(root, { "SyncHdr", "RespURI" });
        m_messages.BeginMessage();
        const QDomElement body = root.firstChildElement("SyncBody");
        for (QDomElement command = body.firstChildElement(); !command.isNull();
             command = command.nextSiblingElement()) {
            readCommand(command);
            // Child elements are also passed to readCommand, so items and other nested elements
            // get a status, which feeds bad references to AddStatusFor.
            for (QDomElement item = command.firstChildElement(); !item.isNull();
                 item = item.nextSiblingElement())
                readCommand(item);
        }
        // Builds the reply text, so every status queued above is serialized from the damaged
        // input.
        m_messages.OutgoingText();
    }

    void readCommand(const QDomElement &command)
    {
        FindNodeText(command, { "Cmd" });
        FindNodeText(command, { "Data" });
        ReadContactVCard(FindNodeText(command, { "Item", "Data" }));
        m_messages.AddStatusFor(command, "200");
    }
};

TEST(VCardRobustness, TruncatedAndMutatedCardsNeverCrash)
{
    // A fixed seed makes every run mutate the same way, so a crash can be reproduced.
    std::mt19937 random(20261214);
    for (const QByteArray &card : realCards()) {
        // Every prefix is tried, from the empty one to the whole card, so each parser state is cut
        // off once.
        for (qsizetype length = 0; length <= card.size(); ++length) {
            ReadContactVCard(card.left(length));
            // Splitting on line feeds alone leaves a carriage return at the end of each line,
            // which DecodeVCardLines must accept.
            QStringList lines = QString::fromUtf8(card.left(length)).split(u'\n');
            DecodeVCardLines(lines);
        }
        for (int round = 0; round < 3000; ++round) {
            const QByteArray bytes = mutated(card, random);
            ReadContactVCard(bytes);
            // Both the byte and the text overloads get the same mutated input; invalid byte
            // sequences are already replaced once the bytes are turned into text.
            ReadContactVCard(QString::fromUtf8(bytes));
        }
    }
}

TEST_F(AnswerRobustnessTest, TruncatedAndMutatedAnswersNeverCrash)
{
    std::mt19937 random(1214);
    for (const QByteArray &answer : realAnswers()) {
        ASSERT_FALSE(answer.isEmpty());
        // A step of 3 keeps the number of prefixes to about a third of the answer's length while
        // still cutting inside most tags.
        for (qsizetype length = 0; length <= answer.size(); length += 3)
            readAnswer(answer.left(length));
        for (int round = 0; round < 1500; ++round)
            readAnswer(mutated(answer, random));
    }
}

// Inputs built to be slow or deep stay fast and bounded: work that grows with the square of the
// input would take hours here, linear work takes milliseconds (seconds under sanitizers).
TEST_F(AnswerRobustnessTest, HostileShapesStayBounded)
{
    // Repeating a 3-byte escape 200000 times gives 600000 bytes, so work that grows with the
    // square of the length would take far too long to pass.
    const int many = 200000;
    const struct {
        const char *what;
        QByteArray card;
    } cards[] = {
        { "a megabyte of escapes",
            "BEGIN:VCARD\r\nFN;ENCODING=QUOTED-PRINTABLE:" + QByteArray("=41").repeated(many)
                + "\r\nEND:VCARD" },
        { "endless soft breaks",
            "BEGIN:VCARD\r\nFN;ENCODING=QUOTED-PRINTABLE:a=\r\n" + QByteArray("b=\r\n").repeated(many) },
        { "endless folding without a colon",
            "BEGIN:VCARD\r\nFN;QUOTED-PRINTABLE" + QByteArray("\r\n x=").repeated(many) },
        { "endless parameters",
            "BEGIN:VCARD\r\nTEL" + QByteArray(";CELL").repeated(many) + ":1\r\nEND:VCARD" },
        { "endless nesting", QByteArray("BEGIN:VCARD\r\n").repeated(many) },
        { "endless quotes",
            "BEGIN:VCARD\r\nTEL;TYPE=" + QByteArray("\"").repeated(many) + ":1\r\nEND:VCARD" },
    };
    for (const auto &test : cards) {
        SCOPED_TRACE(test.what);
        QElapsedTimer elapsed;
        elapsed.start();
        ReadContactVCard(test.card);
        // The 30-second limit is loose on purpose so that slow sanitizer builds pass; only work
        // that grows faster than linear should exceed it.
        EXPECT_LT(elapsed.elapsed(), 30000) << "linear work takes milliseconds";
    }

    // Each entity level repeats the one below ten times: a is 10 characters, b is 100, up to h at
    // 10^8, and the Data element's ten references would expand to 10^9 characters if entities were
    // expanded.
    const struct {
        const char *what;
        QByteArray answer;
    } answers[] = {
        { "deep nesting", "<SyncML>" + QByteArray("<a>").repeated(many) },
        { "entity expansion",
            "<!DOCTYPE SyncML [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
            "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
            "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
            "<SyncML><SyncBody><Add><Item><Data>&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;</Data></Item></Add></"
            "SyncBody></SyncML>" },
        { "many commands",
            "<SyncML><SyncBody>" + QByteArray("<Add><CmdID>1</CmdID></Add>").repeated(20000)
                + "</SyncBody></SyncML>" },
    };
    for (const auto &test : answers) {
        SCOPED_TRACE(test.what);
        QElapsedTimer elapsed;
        elapsed.start();
        // Every hostile answer goes through the full read, including the reply build, so a cost
        // anywhere along that path counts toward the limit.
        readAnswer(test.answer);
        EXPECT_LT(elapsed.elapsed(), 30000) << "linear work takes milliseconds";
    }
}
