/*
 * Tests the Win1252 helpers: encoding and decoding round-trip Portuguese letters and the euro
 * sign, each character outside the code page becomes a question mark, and unrepresentable lists
 * each such character once in first-seen order. Lines split on CR LF, LF or CR, are written with
 * CR LF, and readLines gives an empty optional for a missing file.
 */
#include "win1252.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Win1252, RoundTripsTheEightBitLettersAndTheEuro)
{
    const QString text = QString::fromUtf8("Ação € ç Ã ºª");
    const QByteArray bytes = Win1252::encode(text);
    EXPECT_EQ(bytes, QByteArray("A\xe7\xe3o \x80 \xe7 \xc3 \xba\xaa"));
    EXPECT_EQ(Win1252::decode(bytes), text);
}

TEST(Win1252, WritesAQuestionMarkForEachCharacterTheCodePageCannotHold)
{
    // The emoji is two UTF-16 units yet becomes a single question mark.
    EXPECT_EQ(Win1252::encode(QString::fromUtf8("a\u0141b\U0001F600c\u20AC")), QByteArray("a?b?c\x80"));
}

TEST(Win1252, NamesEachCharacterItCannotHoldOnce)
{
    EXPECT_EQ(Win1252::unrepresentable(QString::fromUtf8("αŁ aç€ 😀αŁ")),
        (QStringList { QString::fromUtf8("α"), QString::fromUtf8("Ł"), QString::fromUtf8("😀") }));
    EXPECT_TRUE(Win1252::unrepresentable(QString::fromUtf8("Ação € ºª\r\n")).isEmpty());
}

TEST(Win1252, SplitsEveryKindOfLineEnd)
{
    EXPECT_EQ(Win1252::splitLines("a\r\nb\nc\rd"), (QStringList { "a", "b", "c", "d" }));
    // A final line end adds no empty line: "a\r\n\r\n" gives "a" and one empty line.
    EXPECT_EQ(Win1252::splitLines("a\r\n\r\n"), (QStringList { "a", "" }));
    EXPECT_EQ(Win1252::splitLines(""), QStringList());
}

TEST(Win1252, WritesCrLfAndReadsItBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.txt");
    ASSERT_TRUE(Win1252::writeLines(path, { QString::fromUtf8("Olá"), "" }));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("Ol\xe1\r\n\r\n"));
    EXPECT_EQ(Win1252::readLines(path), (QStringList { QString::fromUtf8("Olá"), "" }));
    EXPECT_FALSE(Win1252::readLines(dir.filePath("missing")).has_value());
}
