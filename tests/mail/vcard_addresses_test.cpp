/*
 * Checks how a vCard address book becomes rows of name and address, and how picked rows join a
 * recipient list. The sample export mixes versions 3.0 and 2.1, CRLF and bare LF endings, and
 * folded and quoted-printable lines. The rows must come out in file order.
 */
#include "vcard_addresses.h"

#include <gtest/gtest.h>

// Lets gtest print a recipient as "name <address>" when an expectation fails.
void PrintTo(const MailRecipient &r, std::ostream *out)
{
    *out << r.name.toStdString() << " <" << r.address.toStdString() << ">";
}

namespace {

// An address-book export as mail programs write them: version 3 with folded lines and escapes,
// version 2.1 with quoted-printable, grouped properties, a card without a formatted name and one
// without an address.
const QByteArray addressBook = "BEGIN:VCARD\r\n"
                               "VERSION:3.0\r\n"
                               "FN:Silva\\, Ana\r\n"
                               "N:Silva;Ana;;;\r\n"
                               "EMAIL;TYPE=INTERNET,HOME:ana@example.org\r\n"
                               "item1.EMAIL;TYPE=INTERNET:ana.silva@work.exa\r\n"
                               " mple\r\n"
                               "END:VCARD\r\n"
                               "BEGIN:VCARD\r\n"
                               "VERSION:2.1\r\n"
                               "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Jos=C3=A9 Gon=C3=A7al=\r\n"
                               "ves\r\n"
                               "EMAIL;INTERNET:jose@example.org\r\n"
                               "END:VCARD\r\n"
                               "BEGIN:VCARD\n"
                               "N:Lima;Bea\n"
                               "EMAIL:bea@example.org\n"
                               "END:VCARD\n"
                               "BEGIN:VCARD\n"
                               "FN:No Address\n"
                               "TEL:123\n"
                               "END:VCARD\n";

}

TEST(VCardAddressesTest, ListsEveryAddressWithItsName)
{
    // There is one row per EMAIL line. The folded address is joined, the escaped comma unescaped
    // and the quoted-printable soft break removed. The card without FN is named from N as given
    // name then family name, and the card with no EMAIL gives no row.
    const QList<MailRecipient> expected = {
        { QStringLiteral("Silva, Ana"), QStringLiteral("ana@example.org") },
        { QStringLiteral("Silva, Ana"), QStringLiteral("ana.silva@work.example") },
        { QStringLiteral("José Gonçalves"), QStringLiteral("jose@example.org") },
        { QStringLiteral("Bea Lima"), QStringLiteral("bea@example.org") },
    };
    EXPECT_EQ(ParseVCardAddresses(addressBook), expected);
    // A file that cannot be read gives no rows.
    EXPECT_TRUE(ReadVCardAddresses(QStringLiteral("/nonexistent/book.vcf")).isEmpty());
    // A decoded line break stays inside its row.
    EXPECT_EQ(ParseVCardAddresses(
                  "BEGIN:VCARD\nFN;ENCODING=QUOTED-PRINTABLE:Ana=0D=0ALima\nEMAIL:a@b.pt\nEND:VCARD\n"),
        QList<MailRecipient>({ { QStringLiteral("Ana  Lima"), QStringLiteral("a@b.pt") } }));
}

TEST(VCardAddressesTest, PickedAddressesJoinTheListOnceWhateverTheirCase)
{
    // Addresses compare without case. The picked ana is already listed and the second bea repeats
    // the first. The row with no address is dropped, and the row that stays keeps its picked name.
    const QList<MailRecipient> listed = { { QString(), QStringLiteral("Ana@Example.org") } };
    const QList<MailRecipient> picked = {
        { QStringLiteral("Ana"), QStringLiteral("ana@example.org") },
        { QStringLiteral("Bea"), QStringLiteral("bea@example.org") },
        { QStringLiteral("Bea again"), QStringLiteral("BEA@example.org") },
        { QStringLiteral("Nobody"), QString() },
    };
    EXPECT_EQ(NewRecipients(listed, picked),
        QList<MailRecipient>({ { QStringLiteral("Bea"), QStringLiteral("bea@example.org") } }));
}
