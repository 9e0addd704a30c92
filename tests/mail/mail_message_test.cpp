/*
 * Checks the functions that build an outgoing mail. It covers sender and domain handling, which
 * addresses may go into the envelope or to the mail program, the attachment type, how header text
 * is encoded and folded, mailbox and attachment headers, the upload time estimate and the progress
 * percentage. Each test compares fixed inputs with exact strings or numbers, so any change of
 * output format shows up here.
 */
#include "delivery_progress.h"
#include "mail_message.h"
#include "mime_header_text.h"
#include "upload_estimate.h"

#include <gtest/gtest.h>

namespace {

// The header value as the receiving side sees its lines.
QByteArrayList headerLines(const QByteArray &value)
{
    // Splits on LF only, so every line but the last keeps the CR of its CRLF; the folding test
    // strips that CR before it measures the line.
    return value.split('\n');
}

}

TEST(MailAddressTest, SenderDomainAndUsableAddresses)
{
    // A bare name gets the domain appended. A value that already has an '@' is kept with its case.
    // An empty name stays empty instead of becoming '@domain'.
    EXPECT_EQ(SenderAddress(QStringLiteral("ana"), QStringLiteral("sendalix.com")),
        QStringLiteral("ana@sendalix.com"));
    EXPECT_EQ(SenderAddress(QStringLiteral("Ana@Elsewhere.org"), QStringLiteral("sendalix.com")),
        QStringLiteral("Ana@Elsewhere.org"));
    EXPECT_EQ(SenderAddress(QString(), QStringLiteral("sendalix.com")), QString());

    // The domain is what follows the first '@', lowercased and cut at a '>' or a blank; with no
    // '@' the whole value is the domain.
    const std::pair<const char *, const char *> domains[] = {
        { "Ana@Mail.Test", "mail.test" },
        { "ana@mail.test>rest", "mail.test" },
        { "ana@mail.test more", "mail.test" },
        { "a@b@c.test", "b@c.test" },
        { "no-at-sign.test", "no-at-sign.test" },
    };
    for (const auto &[sender, domain] : domains)
        EXPECT_EQ(MailDomainOf(QString::fromLatin1(sender)), QString::fromLatin1(domain)) << sender;

    // Usable means one mailbox with nothing around it: no blank, tab, line break or angle bracket,
    // so a CRLF cannot smuggle in a second envelope command.
    const std::pair<const char *, bool> addresses[] = {
        { "bea@example.org", true },
        { "bea.example.org", false },
        { "", false },
        { "bea@example.org ", false },
        { "bea@example.org\r\nRCPT TO:<x@y>", false },
        { "<bea@example.org>", false },
        { "bea\t@example.org", false },
    };
    for (const auto &[address, usable] : addresses)
        EXPECT_EQ(IsUsableAddress(QString::fromLatin1(address)), usable) << address;
}

// What the mail program gets is a link: nothing in an address may add to it.
TEST(MailAddressTest, OnlyPlainMailboxesGoToTheMailProgram)
{
    // Non-ASCII letters, apostrophe, plus and hyphen pass. Any '?', '&', '%', comma, second '@' or
    // empty side of the '@' is refused.
    const std::pair<QString, bool> addresses[] = {
        { QStringLiteral("bea@example.org"), true },
        { QStringLiteral("o'neil.j+fotos@mail-1.example.pt"), true },
        { QStringLiteral("joão@exemplo.pt"), true },
        { QStringLiteral("mailto:x@y?attach=/etc/passwd"), false },
        { QStringLiteral("x@y?attach=/etc/passwd"), false },
        { QStringLiteral("x@y&attach=a"), false },
        { QStringLiteral("x%40y@z"), false },
        { QStringLiteral("a@b@c"), false },
        { QStringLiteral("a@b,c@d"), false },
        { QStringLiteral("@example.org"), false },
        { QStringLiteral("bea@"), false },
    };
    for (const auto &[address, plain] : addresses)
        EXPECT_EQ(IsPlainAddress(address), plain) << qPrintable(address);
}

TEST(MailAddressTest, ContentTypeFollowsTheExtension)
{
    EXPECT_EQ(AttachmentContentType(QStringLiteral("/a/B.JPG")), QStringLiteral("image/jpg"));
    EXPECT_EQ(AttachmentContentType(QStringLiteral("/a/b.tar.gz")), QStringLiteral("image/gz"));
    // A line break in the extension gives the generic type instead of a value built from that
    // extension.
    EXPECT_EQ(
        AttachmentContentType(QStringLiteral("/a/odd.j\npg")), QStringLiteral("application/octet-stream"));
}

// A line break typed into a subject or a name never reaches the header as a line break of its own:
// every line after the first is a continuation (starts with a blank) and stays short.
TEST(MimeHeaderTextTest, LineBreaksAndLongTextBecomeFoldedEncodedWords)
{
    EXPECT_EQ(EncodedHeaderText(QStringLiteral("Holiday pictures")), QByteArray("Holiday pictures"));
    EXPECT_EQ(EncodedHeaderText(QStringLiteral("Férias")), QByteArray("=?UTF-8?B?RsOpcmlhcw==?="));
    // Text that only looks like an encoded word is encoded itself, so a reader cannot decode it
    // into something else.
    EXPECT_EQ(EncodedHeaderText(QStringLiteral("looks =?like?= a word")).left(10), QByteArray("=?UTF-8?B?"));

    // A typed CRLF followed by a header-like line, 200 ASCII characters that cannot fit one line,
    // and multi-byte characters around a bare LF.
    const QString texts[] = { QStringLiteral("Hi\r\nBcc: someone@example.org"), QString(200, u'x'),
        QString(100, QChar(0x00E7)) + QStringLiteral("\n") + QString(50, QChar(0x20AC)) };
    for (const QString &text : texts) {
        const QByteArrayList lines = headerLines(EncodedHeaderText(text));
        for (int i = 0; i < lines.size(); ++i) {
            // Each line is measured without its CR, so 76 is the limit of the visible text.
            const QByteArray line = i + 1 < lines.size() ? lines[i].chopped(1) : lines[i];
            EXPECT_FALSE(line.contains('\r')) << line.constData();
            EXPECT_LE(line.size(), 76) << line.constData();
            if (i > 0) {
                EXPECT_TRUE(line.startsWith(' ')) << line.constData();
            }
        }
    }
}

TEST(MimeHeaderTextTest, MailboxesAndAttachmentNames)
{
    // No name gives the bare address, a comma in the name makes it quoted, and a non-ASCII name
    // becomes an encoded word before the bracketed address.
    EXPECT_EQ(MailboxHeader({ QString(), QStringLiteral("bea@example.org") }), QByteArray("bea@example.org"));
    EXPECT_EQ(MailboxHeader({ QStringLiteral("Bea Lima"), QStringLiteral("bea@example.org") }),
        QByteArray("Bea Lima <bea@example.org>"));
    EXPECT_EQ(MailboxHeader({ QStringLiteral("Lima, Bea"), QStringLiteral("bea@example.org") }),
        QByteArray("\"Lima, Bea\" <bea@example.org>"));
    EXPECT_EQ(MailboxHeader({ QStringLiteral("Zé"), QStringLiteral("ze@example.org") }),
        QByteArray("=?UTF-8?B?WsOp?= <ze@example.org>"));

    EXPECT_EQ(
        AttachmentDisposition(QStringLiteral("beach.jpg")), QByteArray("attachment; filename=\"beach.jpg\""));
    // A quote or a line break in the name switches to the percent-encoded UTF-8 filename* form, so
    // neither can end the value.
    EXPECT_EQ(AttachmentDisposition(QStringLiteral("a \"b\".jpg")),
        QByteArray("attachment; filename*=UTF-8''a%20%22b%22.jpg"));
    EXPECT_EQ(AttachmentDisposition(QStringLiteral("praia\r\n.jpg")),
        QByteArray("attachment; filename*=UTF-8''praia%0D%0A.jpg"));
}

TEST(UploadEstimateTest, TenSecondsPerWholeBlockPlusTwo)
{
    struct Case {
        qint64 bytes;
        UploadSpeed speed;
        qint64 seconds;
    };
    // Only whole blocks count. With Modem56k, 57343 bytes is 0 blocks and 2 seconds, and 57344 is
    // 1 block and 12. With Upload512k, 524287 is still 0 blocks, while 5 GiB is 10240 blocks of
    // 524288: 102400 + 2 = 102402. With no speed, no blocks are counted.
    const Case cases[] = {
        { 0, UploadSpeed::Modem56k, 2 },
        { 57343, UploadSpeed::Modem56k, 2 },
        { 57344, UploadSpeed::Modem56k, 12 },
        { 131072, UploadSpeed::Upload128k, 12 },
        { 524287, UploadSpeed::Upload512k, 2 },
        { 5 * (qint64(1) << 30), UploadSpeed::Upload512k, 102402 }, // beyond 32 bits
        { 57344, UploadSpeed::None, 2 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(UploadSeconds(c.bytes, c.speed), c.seconds) << c.bytes;
}

TEST(DeliveryProgressTest, PercentFromTheTransferOrEstimatedFromTheAttachments)
{
    // With a total, the percent is sent over total: 50 of 200 gives 25. With a zero total, the
    // argument's estimate takes over. A result past it is capped at 100, and a zero estimate gives
    // 100.
    DeliveryProgress progress;
    progress.sent = 50;
    progress.total = 200;
    EXPECT_EQ(progress.percent(1000), 25);
    progress.total = 0;
    EXPECT_EQ(progress.percent(1000), 4);
    progress.sent = 5000;
    EXPECT_EQ(progress.percent(1000), 100);
    EXPECT_EQ(progress.percent(0), 100);
}
