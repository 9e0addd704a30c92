#include "xls_formula_tokens.h"

#include <QtEndian>
#include <algorithm>
#include <array>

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

bool isTextFunction(QByteArrayView tokens, qsizetype at)
{
    const quint8 kind = 0x20 | (quint8(tokens.at(at)) & 0x1F);
    if (kind != Func && kind != FuncVar)
        return false;
    const quint16 id
        = qFromLittleEndian<quint16>(tokens.data() + at + (kind == FuncVar ? 2 : 1)) & 0x7FFF;
    return std::find(textFunctions.cbegin(), textFunctions.cend(), id) != textFunctions.cend();
}

} // namespace

bool XlsFormulaTokens::givesText(QByteArrayView tokens)
{
    qsizetype last = -1;
    for (qsizetype at = 0; at < tokens.size();) {
        const qsizetype size = operandSize(tokens, at);
        if (size < 0 || size > tokens.size() - at - 1)
            return false;
        if (!keepsResult(tokens, at))
            last = at;
        at += 1 + size;
    }
    if (last < 0)
        return false;
    const quint8 token = quint8(tokens.at(last));
    return token == Concat || token == Str || isTextFunction(tokens, last);
}
