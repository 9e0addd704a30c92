/*
 * Tests the contact card codec: building a vCard 2.1 text with an exact layout and
 * quoted-printable line rules, the quoted-printable encoder and decoder themselves, reading one
 * card or a whole file of cards in the variants other senders write, rewriting encoded lines, and
 * carrying a server card's structured name and extra numbers through a round trip and a one-line
 * stored record. Several tests feed BuildContactVCard's output straight into ReadContactVCard, so
 * the builder and the reader must stay in step. Expected cards are written with LF and converted
 * to CRLF.
 */
#include "qt_printers.h"
#include "quoted_printable.h"
#include "vcard_codec.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Card lines end in CRLF; this lets expected cards be written with plain newlines.
QString crlf(const QString &text)
{
    return QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

QString repeated(const QString &text, int times)
{
    return text.repeated(times);
}

// Parameters the builder adds to a property whose value it encodes; it is 41 characters long,
// which sets where encoded lines break.
const QString qpMarker = QStringLiteral(";ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:");

}

TEST(BuildContactVCard, WritesTheExactLayout)
{
    // The escape the encoder writes for one 'Ç', used to build expected lines for names made of
    // that letter.
    const QString c = repeated(QStringLiteral("=C3=87"), 1);
    const struct {
        const char *what;
        QString name;
        QString mobile;
        QString card;
    } cases[] = {
        { "plain", "Ana", " 912 ",
            crlf("\nBEGIN:VCARD\nVERSION:2.1\nN:Ana;;;\nFN:Ana\nTEL;CELL;VOICE:912\nEND:VCARD\n") },
        { "empty name, blank number", "", "  ", crlf("\nBEGIN:VCARD\nVERSION:2.1\nN:;;;\nEND:VCARD\n") },
        { "subcode goes from N and FN", "Rui (subcode)", "",
            crlf("\nBEGIN:VCARD\nVERSION:2.1\nN:Rui;;;\nFN:Rui\nEND:VCARD\n") },
        { "N keeps blanks and semicolons, FN is trimmed", " Ana ; B", "1",
            crlf("\nBEGIN:VCARD\nVERSION:2.1\nN: Ana ; B;;;\nFN:Ana ; B\nTEL;CELL;VOICE:1\nEND:VCARD\n") },
        { "only semicolons: no FN", ";;", "", crlf("\nBEGIN:VCARD\nVERSION:2.1\nN:;;;;;\nEND:VCARD\n") },
        { "one accented letter: N and FN encoded, each followed by an empty line", QString::fromUtf8("José"),
            "912",
            crlf("\nBEGIN:VCARD\nVERSION:2.1\nN" + qpMarker + "Jos=C3=A9;;;\n\nFN" + qpMarker
                + "Jos=C3=A9\n\nTEL;CELL;VOICE:912\nEND:VCARD\n") },
        { "a line break typed into a name cannot start a property", "Ana\nTEL;CELL:666", "",
            crlf("\nBEGIN:VCARD\nVERSION:2.1\nN" + qpMarker + "Ana=0ATEL;CELL:666;;;\n\nFN" + qpMarker
                + "Ana=0ATEL;CELL:666\n\nEND:VCARD\n") },
        { "a long name is cut before column 72, escapes whole", repeated(QString::fromUtf8("Ç"), 11), "",
            crlf("\nBEGIN:VCARD\nVERSION:2.1\nN" + qpMarker + repeated(c, 5) + "=\n" + repeated(c, 6)
                + ";;;\n\nFN" + qpMarker + repeated(c, 5) + "=\n" + repeated(c, 6) + "\n\nEND:VCARD\n") },
        { "a dot that would begin a line is encoded", QString::fromUtf8("Ç") + repeated("a", 23) + ".b", "",
            crlf("\nBEGIN:VCARD\nVERSION:2.1\nN" + qpMarker + c + repeated("a", 23) + "=\n=2Eb;;;\n\nFN"
                + qpMarker + c + repeated("a", 23) + ".b\n\nEND:VCARD\n") },
    };
    // SCOPED_TRACE labels any failure with the case's description.
    for (const auto &test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(BuildContactVCard(test.name, test.mobile), test.card);
    }
}

// Each case is both encoded and decoded, so every expected text must decode back to its input
// bytes; used is the number of columns already taken on the line.
TEST(QuotedPrintable, EncodesByTheCardRules)
{
    const struct {
        QByteArray bytes;
        int used;
        QByteArray encoded;
    } cases[] = {
        { "a b ", 0, "a b=20" },
        { "a\t", 0, "a=09" },
        { ".a.", 0, "=2Ea." },
        { "x=y~!", 0, "x=3Dy~!" },
        { "\xc3\xa9\x7f\r\n", 0, "=C3=A9=7F=0D=0A" },
        // Exactly 74 characters fit on one line; 75 do not.
        { QByteArray(74, 'a'), 0, QByteArray(74, 'a') },
        { QByteArray(75, 'a'), 0, QByteArray(71, 'a') + "=\r\n" + QByteArray(4, 'a') },
        // An escape that begins at column 71 stays whole on the line.
        { QByteArray(70, 'a') + "\xff" + QByteArray(5, 'b'), 0, QByteArray(70, 'a') + "=FF=\r\nbbbbb" },
        { QByteArray(71, 'a') + "\xff" + QByteArray(5, 'b'), 0, QByteArray(71, 'a') + "=\r\n=FFbbbbb" },
        { QByteArray(5, 'a'), 72, "=\r\naaaaa" },
    };
    // A trailing blank, a tab, a leading dot, '=' and bytes from 0x7F up, including CR and LF, are
    // escaped; other printable bytes pass through.
    for (const auto &test : cases) {
        SCOPED_TRACE(test.bytes.toStdString());
        EXPECT_EQ(QuotedPrintable::encode(test.bytes, test.used), test.encoded);
        EXPECT_EQ(QuotedPrintable::decode(test.encoded), test.bytes);
    }
}

TEST(QuotedPrintable, DecodesWhatSendersWrite)
{
    // Lower-case hex is accepted, and a soft break may end in LF alone.
    EXPECT_EQ(QuotedPrintable::decode("Jo=c3=a9"), QByteArray("Jo\xc3\xa9"));
    EXPECT_EQ(QuotedPrintable::decode("Jo=C3=\n=A9"), QByteArray("Jo\xc3\xa9"));
    // A blank between '=' and the line end still makes a soft break, as do '=' before CR alone and
    // '=' at the very end.
    EXPECT_EQ(QuotedPrintable::decode("a= \r\nb=\rc="), QByteArray("abc"));
    // Escapes without two hex digits are kept as written rather than rejected.
    EXPECT_EQ(QuotedPrintable::decode("50=%, =G1 =4"), QByteArray("50=%, =G1 =4"));
}

// Every name, short or long, ASCII or not, goes out within 74 columns and reads back whole.
TEST(BuildContactVCard, LongNamesStayWithinTheLineAndReadBack)
{
    // The pieces mix accented Latin, a dot, Greek, a euro sign, an '=' and a character outside the
    // Basic Multilingual Plane, so growing names hit escapes, dots and multi-byte letters at every
    // position near a line break.
    const QString pieces[] = { QString::fromUtf8("Conceição "), QStringLiteral("de."),
        QString::fromUtf8("Νίκος "), QString::fromUtf8("€"), QStringLiteral("=x "), QString::fromUtf8("😀") };
    QString name;
    // The name grows by one piece per pass, 60 names in all, each checked on its own.
    for (int length = 0; length < 60; ++length) {
        name += pieces[length % std::size(pieces)];
        const QString card = BuildContactVCard(name, QStringLiteral("912"));
        SCOPED_TRACE(name.toStdString());
        const QStringList lines = card.split(QStringLiteral("\r\n"));
        for (const QString &line : lines) {
            // Every line of the card is at most 74 characters, never starts with a dot, and holds
            // only 7-bit characters below 0x7F.
            EXPECT_LE(line.size(), 74) << line.toStdString();
            EXPECT_FALSE(line.startsWith(u'.'));
            for (const QChar c : line)
                EXPECT_LT(c.unicode(), 0x7F);
            // A soft-broken continuation line (ending in '=' and holding no ':') must be at least
            // 72 long, so the encoder does not break earlier than it has to.
            if (line.endsWith(u'=') && !line.contains(u':')) {
                EXPECT_GE(line.size(), 72) << "cut early: " << line.toStdString();
            }
        }
        const std::optional<ContactCard> read = ReadContactVCard(card);
        ASSERT_TRUE(read);
        // The name is compared trimmed because several pieces end in a blank and FN is written
        // trimmed.
        EXPECT_EQ(read->name, name.trimmed());
        EXPECT_EQ(read->mobile, QStringLiteral("912"));
    }
}

// Covers how ReadContactVCard picks the name and the first cellular number from cards written by
// other senders.
TEST(ReadContactVCard, ReadsNameAndFirstCellularNumber)
{
    const struct {
        const char *what;
        QString card;
        QString name;
        QString mobile;
    } cases[] = {
        { "our own card", BuildContactVCard("Ana", "912"), "Ana", "912" },
        { "our own encoded card", BuildContactVCard(QString::fromUtf8("José Ávila"), ""),
            QString::fromUtf8("José Ávila"), "" },
        { "first CELL in card order", crlf("BEGIN:VCARD\nTEL;HOME:1\nTEL;CELL:2\nTEL;CELL:3\nEND:VCARD"), "",
            "2" },
        { "home number only", crlf("BEGIN:VCARD\nFN:Rui\nTEL;HOME:1\nEND:VCARD"), "Rui", "" },
        { "TYPE= lists in any case, quoted", crlf("BEGIN:VCARD\nTEL;type=\"work,Cell\":5\nEND:VCARD"), "",
            "5" },
        { "group prefix", crlf("BEGIN:VCARD\nitem1.TEL;TYPE=CELL:77\nitem1.FN:G\nEND:VCARD"), "G", "77" },
        { "without FN: the N parts", crlf("BEGIN:VCARD\nN:Silva;João;Maria;Dr.;\nEND:VCARD"),
            QString::fromUtf8("João Maria Silva"), "" },
        { "without FN or N", crlf("BEGIN:VCARD\nTEL;CELL:9\nEND:VCARD"), "", "9" },
        { "CHARSET before ENCODING",
            crlf("BEGIN:VCARD\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Jos=C3=A9\nEND:VCARD"),
            QString::fromUtf8("José"), "" },
        { "bare QUOTED-PRINTABLE",
            crlf("BEGIN:VCARD\nFN;QUOTED-PRINTABLE;CHARSET=UTF-8:Jos=C3=A9\nEND:VCARD"),
            QString::fromUtf8("José"), "" },
        { "UTF-8 letter split by a soft break",
            crlf("BEGIN:VCARD\nFN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Jos=C3=\n=A9 Lu=\nz\nEND:VCARD"),
            QString::fromUtf8("José Luz"), "" },
        { "raw UTF-8 with CHARSET", crlf("BEGIN:VCARD\nFN;CHARSET=UTF-8:Νίκος\nEND:VCARD"),
            QString::fromUtf8("Νίκος"), "" },
        { "another character set",
            crlf("BEGIN:VCARD\nFN;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:Jos=E9\nEND:VCARD"),
            QString::fromUtf8("José"), "" },
        { "not UTF-8 although marked so: read as Windows-1252",
            crlf("BEGIN:VCARD\nFN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Jos=E9 =80\nEND:VCARD"),
            QString::fromUtf8("José €"), "" },
        { "folded line", crlf("BEGIN:VCARD\nVERSION:2.1\nFN:Maria\n da Silva\nEND:VCARD"), "Maria da Silva",
            "" },
        { "folded 3.0 line", crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Maria da\n  Silva\nEND:VCARD"),
            "Maria da Silva", "" },
        { "byte order mark, lower case, blanks",
            QString(QChar(0xFEFF)) + crlf(" begin:vcard \nFN:Ana\nEnd:VCard "), "Ana", "" },
        { "first of several cards", crlf("BEGIN:VCARD\nFN:One\nEND:VCARD\nBEGIN:VCARD\nFN:Two\nEND:VCARD"),
            "One", "" },
        { "empty properties mean no value",
            crlf("BEGIN:VCARD\nNOTE:\nFN:\nTEL;CELL:\nEMAIL:\nTEL;CELL:913\nEND:VCARD"), "", "913" },
        { "an empty property takes nothing from the next line", crlf("BEGIN:VCARD\nNOTE:\nFN:Ana\nEND:VCARD"),
            "Ana", "" },
        { "version with a comma", crlf("BEGIN:VCARD\nVERSION:2,1\nFN:Ana\nEND:VCARD"), "Ana", "" },
        { "escaped comma", crlf("BEGIN:VCARD\nFN:Smith\\, John\nEND:VCARD"), "Smith, John", "" },
        { "nested card skipped",
            crlf("BEGIN:VCARD\nAGENT:\nBEGIN:VCARD\nFN:Agent\nTEL;CELL:1\nEND:VCARD\nFN:Boss\nEND:VCARD"),
            "Boss", "" },
        { "LF and CR line ends", "BEGIN:VCARD\nFN:A\rTEL;CELL:2\r\nEND:VCARD", "A", "2" },
    };
    // Without FN the N parts are joined as given, middle, family: 'Silva;João;Maria;Dr.' gives
    // 'João Maria Silva', and the prefix is not used.
    for (const auto &test : cases) {
        SCOPED_TRACE(test.what);
        const std::optional<ContactCard> read = ReadContactVCard(test.card);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->name, test.name);
        EXPECT_EQ(read->mobile, test.mobile);
    }
}

TEST(ReadContactVCard, FailsWithoutAWholeCard)
{
    // An empty text, a card with no BEGIN or no END, END before BEGIN, and a BEGIN line naming
    // something other than VCARD all yield no card.
    for (const char *text :
        { "", "FN:Ana", "BEGIN:VCARD\r\nFN:Ana\r\n", "END:VCARD\r\nFN:A", "BEGIN:VCARDX\r\nEND:VCARD" })
        EXPECT_FALSE(ReadContactVCard(QString::fromUtf8(text))) << text;
}

TEST(ReadContactVCard, ReadsBytesAsUtf8OrWindows1252)
{
    // Bytes that are valid UTF-8 are read as UTF-8; the lone byte 0xE9 is not, and is read as
    // Windows-1252, where it is 'é'.
    EXPECT_EQ(ReadContactVCard(QByteArray("BEGIN:VCARD\r\nFN:Jos\xc3\xa9\r\nEND:VCARD"))->name,
        QString::fromUtf8("José"));
    EXPECT_EQ(ReadContactVCard(QByteArray("BEGIN:VCARD\r\nFN:Jos\xe9\r\nEND:VCARD"))->name,
        QString::fromUtf8("José"));
}

// Encoded lines are decoded and lose their ENCODING and CHARSET parameters; lines without encoding
// stay as they are.
TEST(DecodeVCardLines, RewritesEncodedLinesAndKeepsTheOthers)
{
    const struct {
        QStringList lines;
        QStringList decoded;
    } cases[] = {
        { { "N;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Jos=C3=A9;;;", "" },
            { QString::fromUtf8("N:José;;;") } },
        { { "TEL;CELL;ENCODING=QUOTED-PRINTABLE:=39=31=32" }, { "TEL;CELL:912" } },
        { { QString::fromUtf8("FN;CHARSET=UTF-8:Νίκος") }, { QString::fromUtf8("FN:Νίκος") } },
        { { "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Jos=C3=A9" }, { QString::fromUtf8("N:José") } },
        { { "fn;encoding=quoted-printable;charset=utf-8:=C3=81" }, { QString::fromUtf8("fn:Á") } },
        { { "FN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Jos=C3=", "=A9", "TEL:1" },
            { QString::fromUtf8("FN:José"), "TEL:1" } },
        { { "NOTE;ENCODING=QUOTED-PRINTABLE:a=0D=0Ab" }, { "NOTE;ENCODING=QUOTED-PRINTABLE:a=0D=0Ab" } },
        { { "BEGIN:VCARD", "FN:a=b", "END:VCARD" }, { "BEGIN:VCARD", "FN:a=b", "END:VCARD" } },
    };
    // The first case drops the empty line after an encoded line, the one the builder writes; the
    // sixth joins a soft-broken value with its continuation before decoding, so a UTF-8 letter
    // split across lines comes out whole. A NOTE whose decoded value would hold CR and LF is kept
    // encoded, since writing it out would break the line.
    for (const auto &test : cases) {
        QStringList lines = test.lines;
        DecodeVCardLines(lines);
        EXPECT_EQ(lines, test.decoded) << test.lines.join(u'|').toStdString();
    }
}

// Card readers take a backslash as the start of an escape; one typed in a name or number must
// come back as typed.
TEST(BuildContactVCard, BackslashesInNameAndNumberReadBackAsTyped)
{
    // Backslashes placed before ';' and ',' and doubled backslashes are the cases a reader could
    // take as escapes.
    const std::pair<const char *, const char *> cases[] = {
        { "C:\\temp", "912" },
        { "a\\\\b", "9\\1" },
        { "x\\;y and \\,z", "912" },
        { "Jos\xc3\xa9 \\\\\\\\ Concei\xc3\xa7\xc3\xa3o", "+351\\" },
    };
    // Name and number go through the builder and back through the reader, and must come out
    // exactly as typed.
    for (const auto &[name, mobile] : cases) {
        const std::optional<ContactCard> read
            = ReadContactVCard(BuildContactVCard(QString::fromUtf8(name), QString::fromUtf8(mobile)));
        ASSERT_TRUE(read) << name;
        EXPECT_EQ(read->name, QString::fromUtf8(name));
        EXPECT_EQ(read->mobile, QString::fromUtf8(mobile));
    }
}

TEST(ReadContactVCards, ReadsEveryCardOfAFile)
{
    // Encoded and raw UTF-8 cards side by side, as phones export them.
    const QByteArray file
        = crlf(QString::fromUtf8("BEGIN:VCARD\nVERSION:2.1\n"
                                 "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=81guas;Ana;;;\n"
                                 "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Ana =C3=81g=\nuas\n"
                                 "TEL;HOME:213\nTEL;CELL:+351 912\nEND:VCARD\n"
                                 "BEGIN:VCARD\nVERSION:3.0\nN:Gonçalves;João;;;\n"
                                 "TEL;TYPE=WORK:214\nTEL;TYPE=VOICE:915\nEND:VCARD\n"
                                 "BEGIN:VCARD\nFN:Casa\nTEL;HOME:216\nEND:VCARD\n"
                                 "BEGIN:VCARD\nFN:Half a card\n"))
              .toUtf8();
    // The file holds an encoded 2.1 card, a raw UTF-8 3.0 card, a card without a number and a card
    // with no END; only the three whole cards are returned.
    const QList<ContactCard> cards = ReadContactVCards(file);
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0].name, QString::fromUtf8("Ana Águas"));
    EXPECT_EQ(cards[0].mobile, "+351 912");
    // No FN: the N parts; no cellular number: the first that names no other kind.
    EXPECT_EQ(cards[1].name, QString::fromUtf8("João Gonçalves"));
    // WORK names another kind, so 214 is passed over; VOICE does not, so 915 is the mobile.
    EXPECT_EQ(cards[1].mobile, "915");
    EXPECT_EQ(cards[2].name, "Casa");
    EXPECT_EQ(cards[2].mobile, "");

    // Empty input, binary bytes, END before BEGIN and a semicolon-separated table each yield an
    // empty list, not an error.
    for (const QByteArray &garbage : { QByteArray(), QByteArray("\x00\xff\xfe garbage", 12),
             QByteArray("END:VCARD\r\nFN:x\r\n"), QByteArray("Name;Phone\r\nAna;912\r\n") })
        EXPECT_TRUE(ReadContactVCards(garbage).isEmpty()) << garbage.toHex().constData();
}

// A server's card goes back with its structured name and every number but the one we show.
TEST(ServerCardParts, ReadFromTheServersCardAndSentBackWithOurValues)
{
    // The card has an empty CELL, two more cellular numbers, a number with a quoted parameter and
    // an empty WORK number.
    const std::optional<ContactCard> read = ReadContactVCard(crlf(
        "BEGIN:VCARD\nVERSION:2.1\nN:Lima\\;Filho;Rui;Jos\xc3\xa9;;\nFN:Rui Lima\nTEL;HOME:211\nTEL;CELL:\n"
        "TEL;CELL:777\nitem1.TEL;CELL:778\nTEL;X-LABEL=\"a:b\":779\nTEL;WORK:\nEND:VCARD\n"));
    ASSERT_TRUE(read);
    // The first non-empty CELL number becomes the mobile; the later item1 CELL number is kept with
    // the other numbers.
    EXPECT_EQ(read->mobile, "777");
    // The N value is kept with its escaped semicolon and its UTF-8 letter decoded.
    EXPECT_EQ(read->serverParts.structuredName, QString::fromUtf8("Lima\\;Filho;Rui;José;;"));
    // Empty numbers are no numbers; a quoted parameter could not be written back safely.
    EXPECT_EQ(read->serverParts.otherNumbers, QStringList({ "TEL;HOME:211", "item1.TEL;CELL:778" }));

    // Written back, N comes from the kept structured name and is encoded because of 'é'; FN is
    // plain ASCII and so stays unencoded, and the new mobile comes first, followed by the kept
    // numbers in card order.
    EXPECT_EQ(BuildContactVCard("Rui Lima", "7770", read->serverParts),
        crlf("\nBEGIN:VCARD\nVERSION:2.1\nN" + qpMarker + "Lima\\;Filho;Rui;Jos=C3=A9;;\n\nFN:Rui Lima\n"
             "TEL;CELL;VOICE:7770\nTEL;HOME:211\nitem1.TEL;CELL:778\nEND:VCARD\n"));

    const std::optional<ContactCard> withoutN
        = ReadContactVCard(crlf("BEGIN:VCARD\nVERSION:2.1\nFN:Only\nEND:VCARD\n"));
    ASSERT_TRUE(withoutN);
    // A card without N leaves an empty structured name of three semicolons and no other numbers.
    EXPECT_EQ(withoutN->serverParts.structuredName, ";;;");
    EXPECT_TRUE(withoutN->serverParts.otherNumbers.isEmpty());
}

TEST(ServerCardRecord, ReadsBackWhatItWrites)
{
    // The second record has no structured name at all and the third has an empty one; the round
    // trip must keep the two apart. '*', '%', double blanks and a milliseconds time must also
    // survive.
    const ServerCardRecord records[] = {
        { { QString::fromUtf8("Lima;Rui;José;;"), { "TEL;HOME:211", "TEL;WORK:2 3" } }, "2026-12-14T10:00:00.123",
            "Rui Lima  de  Sá" },
        { { std::nullopt, {} }, "", "" },
        { { QString(), { "TEL:%41 *" } }, "x", "name with * and %20" },
    };
    for (const ServerCardRecord &record : records) {
        const QString text = record.encode();
        SCOPED_TRACE(text.toStdString());
        // The encoded record is a single line, with no CR or LF.
        EXPECT_FALSE(text.contains(u'\n') || text.contains(u'\r'));
        const std::optional<ServerCardRecord> back = ServerCardRecord::decode(text);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->parts.structuredName, record.parts.structuredName);
        EXPECT_EQ(back->parts.otherNumbers, record.parts.otherNumbers);
        EXPECT_EQ(back->appliedAt, record.appliedAt);
        EXPECT_EQ(back->contactName, record.contactName);
    }
    // Text with too few fields is refused rather than read as a partial record.
    EXPECT_FALSE(ServerCardRecord::decode("only two fields"));
}
