/*
 * Checks XlsFormulaTokens::givesText, which decides from a formula's stored token bytes whether
 * its result can only be text. Each case pairs a readable form of the formula with its bytes and
 * the expected answer. The IF cases are built by appending branch bytes to one shared condition,
 * so the branches and nesting can vary on their own. A truncated constant, an unknown trailing
 * token and an empty formula all give false.
 */
#include "xls_formula_tokens.h"

#include <QByteArray>
#include <gtest/gtest.h>

// Formulas as an .xls stores them, and whether they can only give a text.
TEST(XlsFormulaTokensTest, TextIsKnownFromTheLastOperation)
{
    struct Case {
        const char *formula;
        QByteArray tokens;
        bool text;
    };
    // Small token pieces, reused by concatenation to build the cases.
    const QByteArray refA2("\x44\x01\x00\x00\xC0", 5);
    const QByteArray refB2("\x44\x01\x00\x01\xC0", 5);
    const QByteArray blank("\x17\x01\x00 ", 4);
    const QByteArray wideBlank("\x17\x01\x01 \x00", 5);
    const QByteArray concat("\x08", 1);
    const QByteArray space("\x19\x40\x00\x01", 4);
    // The formulas' bytes as the office suite writes them; the condition is LEN(A2)>2.
    const QByteArray condition = QByteArray::fromHex("4c0000f9c0" "412000" "1e0200" "0d" "19020d00");
    // The IF variants share the condition bytes and differ only in their branches. A numeric else
    // branch or a missing one gives false, while text in both branches gives true.
    const QByteArray longOrShort = condition
        + QByteArray::fromHex("1704006c6f6e67" "19080f00" "17050073686f7274" "19080300" "42030100");
    const QByteArray longOrZero
        = condition + QByteArray::fromHex("1704006c6f6e67" "19080a00" "1e0000" "19080300" "42030100");
    const QByteArray longOrFalse = condition + QByteArray::fromHex("1704006c6f6e67" "19080300" "42020100");
    // The else branch an IF of its own, whose jumps land on its own last byte.
    const QByteArray inner = QByteArray::fromHex(
        "4c0000f9c0" "19020800" "17010078" "19080b00" "17010079" "19080300" "42030100");
    // inner is spliced in as the outer IF's else branch, before the outer closing bytes.
    const QByteArray nestedIf = condition + QByteArray::fromHex("1704006c6f6e67" "19082400") + inner
        + QByteArray::fromHex("19080300" "42030100");
    const Case cases[] = {
        { "=A2&\" \"&B2", refA2 + blank + concat + refB2 + concat, true },
        { "=\"x\"", blank, true },
        { "=\" \" in two-byte characters", wideBlank, true },
        { "=(A2&B2) then a space", refA2 + refB2 + concat + QByteArray("\x15", 1) + space, true },
        { "=UPPER(A2)", refA2 + QByteArray("\x41\x71\x00", 3), true },
        { "=CONCATENATE(A2;B2)", refA2 + refB2 + QByteArray("\x42\x02\x50\x01", 4), true },
        { "=LEN(A2)", refA2 + QByteArray("\x41\x20\x00", 3), false },
        { "=A2*0", refA2 + QByteArray("\x1E\x00\x00\x05", 4), false },
        { "=A2=B2", refA2 + refB2 + QByteArray("\x0B", 1), false },
        { "=A2", refA2, false },
        { "=IF(LEN(A2)>2;\"long\";\"short\")", longOrShort, true },
        { "=IF(LEN(A2)>2;\"long\";IF(A2;\"x\";\"y\"))", nestedIf, true },
        { "=IF(LEN(A2)>2;\"long\";0)", longOrZero, false },
        { "=IF(LEN(A2)>2;\"long\")", longOrFalse, false },
        { "a text constant cut short", QByteArray("\x17\x05\x00ab", 5), false },
        { "an unknown token after a join", refA2 + refB2 + concat + QByteArray("\x18\x01", 2), false },
        { "nothing", QByteArray(), false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(XlsFormulaTokens::givesText(c.tokens), c.text) << c.formula;
}
