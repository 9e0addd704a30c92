/*
 * Tests the text helpers by tables of exact inputs and outputs: padded numbers and byte sizes,
 * cutting, trimming and splitting text, reading numbers out of it, date text with a fallback, GUID
 * text, folding names to address form and finding a file's size by a name pattern. The last test
 * checks that TmeuStringTobject survives a trip through a combo box's item data.
 */
#include "meu_string_tobject.h"
#include "text_helpers.h"

#include <QComboBox>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(TextHelpers, IntTextPadsOnlyWhenAsked)
{
    EXPECT_EQ(IntText(42), "42");
    // Width pads with spaces on the left and never cuts, so 123456 stays whole at width 3.
    EXPECT_EQ(IntText(-7, 4), "  -7");
    EXPECT_EQ(IntText(123456, 3), "123456");
    EXPECT_EQ(IntText(5, 10), "         5");
}

TEST(TextHelpers, TextFromCountsFromOne)
{
    const struct {
        int position;
        const char *expected;
    } cases[] = { { -3, "abcde" }, { 0, "abcde" }, { 1, "abcde" }, { 2, "bcde" }, { 5, "e" }, { 6, "" },
        { 99, "" } };
    for (const auto &c : cases)
        EXPECT_EQ(TextFrom("abcde", c.position), c.expected) << c.position;
}

TEST(TextHelpers, TrimTextDropsBlanksAndControlCharacters)
{
    EXPECT_EQ(TrimText(" \t\r\n a b \x01\x1f "), "a b");
    EXPECT_EQ(TrimText(" \t "), "");
    // Non-breaking spaces are kept, so only ASCII blanks and control characters are trimmed.
    EXPECT_EQ(TrimText(QString::fromUtf8("\u00a0ção\u00a0")), QString::fromUtf8("\u00a0ção\u00a0"));
}

TEST(TextHelpers, FitTextCutsBetweenCharacters)
{
    const QString smile = QString::fromUtf8("\U0001F600"); // two UTF-16 units
    const QChar high = smile[0];
    const QChar low = smile[1];
    // FitText never leaves half a surrogate pair: a pair crossing the limit is dropped whole, and
    // unpaired halves are dropped wherever they stand.
    const struct {
        const char *what;
        QString text;
        qsizetype maxLength;
        QString expected;
    } cases[] = {
        { "fits", "abc", 3, "abc" },
        { "plain cut", "abcdef", 4, "abcd" },
        { "pair would be cut", "abc" + smile, 4, "abc" },
        { "pair fits", "abc" + smile, 5, "abc" + smile },
        { "pair before the cut", smile + "abc", 3, smile + "a" },
        { "unpaired high at the end", QString("ab") + high, 9, "ab" },
        { "unpaired low inside", QString("a") + low + "b", 9, "ab" },
        { "nothing fits", smile, 1, "" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FitText(c.text, c.maxLength), c.expected) << c.what;
        // The fitting length may fall short of the limit: "abc" plus a pair fits 3 units of 4.
        EXPECT_LE(FittingLength(c.text, c.maxLength), c.maxLength) << c.what;
    }
    EXPECT_EQ(FittingLength(QString("abc") + smile, 4), 3);
}

TEST(TextHelpers, SplitFirstCutsTheHeadOff)
{
    // SplitFirst returns the text before the first separator and leaves what follows it; without a
    // separator the whole text is returned and the variable emptied.
    const struct {
        const char *text, *separator, *head, *rest;
    } cases[] = {
        { "a;b;c", ";", "a", "b;c" },
        { ";b", ";", "", "b" },
        { "abc", ";", "abc", "" },
        { "a;", ";", "a", "" },
        { "", ";", "", "" },
        { "a::b", "::", "a", "b" },
        // An empty separator is never found, so a loop cutting fields still ends.
        { "abc", "", "abc", "" },
    };
    for (const auto &c : cases) {
        QString text = c.text;
        EXPECT_EQ(SplitFirst(text, c.separator), c.head) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(TextHelpers, TakeNumberReadsAndRemovesTheFirstSignedNumber)
{
    // The number is the first sign or digit run; it and everything before it are removed, so "a -
    // b" loses "a -" and gives 0. A value past int range gives 0 and is still removed, while both
    // int limits are read exactly.
    const struct {
        const char *text;
        int number;
        const char *rest;
    } cases[] = {
        { "-12abc", -12, "abc" },
        { "tour 3 step 14", 3, " step 14" },
        { "+7,8", 7, ",8" },
        { "no digits", 0, "" },
        { "", 0, "" },
        { "a - b", 0, " b" },
        { "x99999999999y", 0, "y" },
        { "2147483647!", 2147483647, "!" },
        { "-2147483648", -2147483648, "" },
    };
    for (const auto &c : cases) {
        QString text = c.text;
        EXPECT_EQ(TakeNumber(text), c.number) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
    // Repeated calls step through the numbers, each taking the separator before it.
    QString twoNumbers = "3;14";
    EXPECT_EQ(TakeNumber(twoNumbers), 3);
    EXPECT_EQ(TakeNumber(twoNumbers), 14);
    EXPECT_EQ(twoNumbers, "");
}

TEST(TextHelpers, SizeTextScalesAtEachPowerOf1024)
{
    // Below 1024 the count is shown whole; from there each power of 1024 is one unit up, with one
    // decimal in a width of 6. 1536 / 1024 gives 1.5 Kbytes, and 1048575 rounds to 1024.0 Kbytes,
    // just short of a Mbyte.
    const struct {
        qint64 bytes;
        const char *expected;
    } cases[] = {
        { 0, "0 bytes" },
        { 1023, "1023 bytes" },
        { 1024, "   1.0 Kbytes" },
        { 1536, "   1.5 Kbytes" },
        { 1048575, "1024.0 Kbytes" },
        { 1048576, "   1.0 Mbytes" },
        { 1073741823, "1024.0 Mbytes" },
        { 1073741824, "   1.0 Gbytes" },
        { qint64(5) << 40, "   5.0 Tbytes" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(SizeText(c.bytes, "bytes"), c.expected) << c.bytes;
}

TEST(TextHelpers, DateTimeTextIsFixedWidthAndFallsBackOnBadMoments)
{
    EXPECT_EQ(DateTimeText(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 2))), "2024-03-07 09:05:02");
    EXPECT_EQ(DateTimeText(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59))), "1999-12-31 23:59:59");
    // An invalid moment and one in year 12000 both give the same fixed fallback text.
    EXPECT_EQ(DateTimeText(QDateTime()), "2000-01-01 10:10:10");
    EXPECT_EQ(DateTimeText(QDateTime(QDate(12000, 1, 1), QTime(0, 0))), "2000-01-01 10:10:10");
}

TEST(TextHelpers, NewGuidTextIsUpperCaseWithoutBracesAndNew)
{
    const QString guid = NewGuidText();
    const QRegularExpression form("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    EXPECT_TRUE(form.match(guid).hasMatch()) << guid.toStdString();
    EXPECT_NE(NewGuidText(), guid);

    // From a generator of one's own: the same form, random version, RFC 4122 variant.
    QRandomGenerator source(7);
    const QRegularExpression random("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    // The version digit must be 4 and the variant digit 8 to B; the seeded source advances with
    // each call, so a fourth GUID differs from the first.
    const QString first = NewGuidText(source);
    for (const QString &made : { first, NewGuidText(source), NewGuidText(source) })
        EXPECT_TRUE(random.match(made).hasMatch()) << made.toStdString();
    EXPECT_NE(NewGuidText(source), first);
}

TEST(TextHelpers, FoldToAddressNameLowersAsciiAndStripsLowerCaseAccents)
{
    // Only lower-case accented letters lose their accents; Ü and Ç keep theirs while ASCII
    // capitals are lowered. Inner and leading spaces become underscores, while the tab and newline
    // around "Zé" are dropped.
    const struct {
        const char *name, *expected;
    } cases[] = {
        { "João Conceição", "joao_conceicao" },
        { "  Ana Maria", "__ana_maria" },
        { "MÜLLER", "mÜller" },
        { "ÇA va", "Ça_va" },
        { "áàãâä éèêë íìîï óòôõö úùû ç", "aaaaa_eeee_iiii_ooooo_uuu_c" },
        { "\tZé\n", "ze" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(FoldToAddressName(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
}

TEST(TextHelpers, MinAndMax)
{
    EXPECT_EQ(Min(-3, 2), -3);
    EXPECT_EQ(Max(-3, 2), 2);
}

TEST(TextHelpers, FileSizeOfTakesTheFirstMatchAndZeroForNone)
{
    QTemporaryDir dir;
    // Writes a file of the given size, made of 'x' bytes, into the temporary folder.
    const auto write = [&](const QString &name, int size) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    };
    write("b.jpg", 30);
    write("a.JPG", 10);
    write(".hidden", 7);
    write("x[1].txt", 5);
    QDir(dir.path()).mkdir("folder");
    EXPECT_EQ(FileSizeOf(dir.filePath("b.jpg")), 30);
    // Both jpg files match whatever the case; the expected 10 is the size of a.JPG, the earlier by
    // name.
    EXPECT_EQ(FileSizeOf(dir.filePath("*.jpg")), 10);
    EXPECT_EQ(FileSizeOf(dir.filePath("?.jpg")), 10);
    EXPECT_EQ(FileSizeOf(dir.filePath(".hidden")), 7);
    // Brackets in the name are matched literally, and a folder, a missing file or an unmatched
    // pattern all give 0.
    EXPECT_EQ(FileSizeOf(dir.filePath("x[1].txt")), 5);
    EXPECT_EQ(FileSizeOf(dir.filePath("folder")), 0);
    EXPECT_EQ(FileSizeOf(dir.filePath("missing.txt")), 0);
    EXPECT_EQ(FileSizeOf(dir.filePath("*.gif")), 0);
    EXPECT_EQ(FileSizeOf(dir.filePath("nowhere/*.*")), 0);
}

TEST(MeuStringTobject, TravelsAsTheDataOfAPickerEntry)
{
    QComboBox picker;
    // Built from its text alone, the object keeps that text through QVariant, with number 0 and
    // text2 empty.
    picker.addItem("Portugal", QVariant::fromValue(TmeuStringTobject("351")));
    const auto attached = picker.itemData(0).value<TmeuStringTobject>();
    EXPECT_EQ(attached.text, "351");
    EXPECT_EQ(attached.number, 0);
    EXPECT_EQ(attached.text2, "");
}
