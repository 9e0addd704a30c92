#include "xls_formula_tokens.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <vector>

namespace {

enum Token : quint8 {
    Concat = 0x08,
    Paren = 0x15,
    Str = 0x17,
    Attr = 0x19,
    Func = 0x21,
    FuncVar = 0x22,
};

constexpr quint8 attrSemiVolatile = 0x01;
constexpr quint8 attrChoose = 0x04;
constexpr quint8 attrSpace = 0x40;

// DOLLAR, FIXED, REPT, MID, TEXT, CHAR, LOWER, UPPER, PROPER, LEFT, RIGHT, TRIM, REPLACE,
// SUBSTITUTE, T, CLEAN, CONCATENATE.
constexpr std::array<quint16, 17> textFunctions
    = { 13, 14, 30, 31, 48, 111, 112, 113, 114, 115, 116, 118, 119, 120, 130, 162, 336 };

// The bytes a token takes after its first, or -1 for a token not known here.
qsizetype operandSize(QByteArrayView tokens, qsizetype at)
{
    const quint8 token = quint8(tokens.at(at));
    const qsizetype left = tokens.size() - at - 1;
    if (token >= 0x20) {
        // Reference, value and array forms of the same token share its size.
        switch (0x20 | (token & 0x1F)) {
        case 0x20:
            return 7;
        case 0x21:
        case 0x29:
            return 2;
        case 0x22:
            return 3;
        case 0x23:
        case 0x24:
        case 0x2A:
        case 0x2C:
            return 4;
        case 0x26:
        case 0x27:
        case 0x28:
        case 0x39:
        case 0x3A:
        case 0x3C:
            return 6;
        case 0x25:
        case 0x2B:
        case 0x2D:
            return 8;
        case 0x3B:
        case 0x3D:
            return 10;
        default:
            return -1;
        }
    }
    if (token == 0x01 || token == 0x02)
        return 4;
    if (token >= 0x03 && token <= 0x16)
        return 0;
    if (token == Str && left >= 2)
        return 2 + qsizetype(quint8(tokens.at(at + 1))) * (tokens.at(at + 2) & 0x01 ? 2 : 1);
    if (token == Attr && left >= 3) {
        const quint16 count = qFromLittleEndian<quint16>(tokens.data() + at + 2);
        return tokens.at(at + 1) & attrChoose ? 3 + (qsizetype(count) + 1) * 2 : 3;
    }
    switch (token) {
    case 0x1C:
    case 0x1D:
        return 1;
    case 0x1E:
        return 2;
    case 0x1F:
        return 8;
    default:
        return -1;
    }
}

// Tokens that leave the result as it was: parentheses, spaces, the volatile mark.
bool keepsResult(QByteArrayView tokens, qsizetype at)
{
    const quint8 token = quint8(tokens.at(at));
    return token == Paren
        || (token == Attr && (quint8(tokens.at(at + 1)) & (attrSemiVolatile | attrSpace)) != 0);
}

constexpr quint8 attrGoto = 0x08;
constexpr quint16 ifFunction = 1;

quint16 functionId(QByteArrayView tokens, qsizetype at)
{
    const quint8 kind = 0x20 | (quint8(tokens.at(at)) & 0x1F);
    return qFromLittleEndian<quint16>(tokens.data() + at + (kind == FuncVar ? 2 : 1)) & 0x7FFF;
}

bool isTextFunction(QByteArrayView tokens, qsizetype at)
{
    const quint8 kind = 0x20 | (quint8(tokens.at(at)) & 0x1F);
    if (kind != Func && kind != FuncVar)
        return false;
    const quint16 id = functionId(tokens, at);
    return std::find(textFunctions.cbegin(), textFunctions.cend(), id) != textFunctions.cend();
}

// A token and where it starts, for the operations of a formula in order.
struct Placed {
    qsizetype at;
    qsizetype size;
};

// As deep as Excel nests functions; deeper formulas are not looked into.
constexpr int deepestIf = 8;

bool givesTextAt(QByteArrayView tokens, const std::vector<Placed> &placed, size_t last, int depth);

// IF(condition; then; else): each branch ends with a jump to the IF's last byte, so both
// branches are known by the jumps that land there; it gives a text when both do.
bool ifGivesText(QByteArrayView tokens, const std::vector<Placed> &placed, size_t last, int depth)
{
    const qsizetype lastByte = placed[last].at + placed[last].size - 1;
    if (quint8(tokens.at(placed[last].at + 1)) != 3)
        return false;
    int branches = 0;
    for (size_t i = 1; i < last; ++i) {
        const Placed &token = placed[i];
        if (quint8(tokens.at(token.at)) != Attr || (quint8(tokens.at(token.at + 1)) & attrGoto) == 0
            || token.at + token.size + qFromLittleEndian<quint16>(tokens.data() + token.at + 2) != lastByte)
            continue;
        if (++branches > 2 || !givesTextAt(tokens, placed, i - 1, depth + 1))
            return false;
    }
    return branches == 2;
}

// Whether the operation ending at placed[last] gives a text, looking past what keeps a result.
bool givesTextAt(QByteArrayView tokens, const std::vector<Placed> &placed, size_t last, int depth)
{
    for (; keepsResult(tokens, placed[last].at); --last) {
        if (last == 0)
            return false;
    }
    const qsizetype at = placed[last].at;
    const quint8 token = quint8(tokens.at(at));
    if (token == Concat || token == Str || isTextFunction(tokens, at))
        return true;
    return (0x20 | (token & 0x1F)) == FuncVar && functionId(tokens, at) == ifFunction && depth < deepestIf
        && ifGivesText(tokens, placed, last, depth);
}

} // namespace

bool XlsFormulaTokens::givesText(QByteArrayView tokens)
{
    std::vector<Placed> placed;
    for (qsizetype at = 0; at < tokens.size();) {
        const qsizetype size = operandSize(tokens, at);
        if (size < 0 || size > tokens.size() - at - 1)
            return false;
        placed.push_back({ at, 1 + size });
        at += 1 + size;
    }
    return !placed.empty() && givesTextAt(tokens, placed, placed.size() - 1, 0);
}
