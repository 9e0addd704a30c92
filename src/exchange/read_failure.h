#pragma once

#include <QString>

// Why a file could not be read for import; the window turns it into a message.
enum class ReadFailure {
    None,
    Missing,
    Unreadable,
    TooLarge,
    WorkbookTooLarge,
    Empty,
    NotText,
    Damaged,
    PasswordProtected,
    NoSheets,
    EmptySheet,
    FormulaResultsMissing,
    NoCards,
};

// The English message for a failure (the window translates it).
QString ReadFailureText(ReadFailure failure);
