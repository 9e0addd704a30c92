/*
 * Maps each ReadFailure to its English message. Every message but None's ends in a colon.
 */
#include "read_failure.h"

QString ReadFailureText(ReadFailure failure)
{
    switch (failure) {
    case ReadFailure::None:
        // None gives an empty string, as does the fallback after the switch.
        return {};
    case ReadFailure::Missing:
        return QStringLiteral("The file does not exist:");
    case ReadFailure::Unreadable:
        return QStringLiteral("The file cannot be read:");
    case ReadFailure::TooLarge:
        return QStringLiteral("The file or sheet is too large to import:");
    // The limits in this message are literals written here, not read from any constant.
    case ReadFailure::WorkbookTooLarge:
        return QStringLiteral(
            "The workbook holds more than an import can keep (at most 4 million cells, 64 sheets "
            "and 256 MB unpacked). Save the contacts in a smaller workbook or as CSV:");
    case ReadFailure::Empty:
        return QStringLiteral("The file is empty:");
    case ReadFailure::NotText:
        return QStringLiteral("The file is neither a text file nor a workbook:");
    case ReadFailure::Damaged:
        return QStringLiteral("The file is damaged or is not a workbook that can be read:");
    case ReadFailure::PasswordProtected:
        return QStringLiteral(
            "The workbook is protected by a password. Save it without a password and try again:");
    case ReadFailure::NoSheets:
        return QStringLiteral("The workbook has no sheets:");
    case ReadFailure::EmptySheet:
        return QStringLiteral("The sheet has no rows:");
    case ReadFailure::FormulaResultsMissing:
        // The message names .xlsx and .ods as the formats to save to.
        return QStringLiteral(
            "The sheet holds text formulas whose results the file does not keep (a spreadsheet "
            "program calculates them again as it opens the file). Open the workbook, save it as .xlsx or "
            ".ods and import that file:");
    case ReadFailure::NoCards:
        return QStringLiteral("The file holds no vCard:");
    }
    // Reached only for a value outside the enumerators.
    return {};
}
