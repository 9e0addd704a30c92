#pragma once

#include <QString>

// Where an export goes: the save dialog's choice, with the extension added when the user typed
// none. The dialog itself asks before replacing the file it was given; a file the added
// extension names is asked about here, so nothing is replaced without a Yes.
namespace ExportDestination {
// An empty text when the user cancels or keeps the existing file.
QString choose(const QString &caption, const QString &filter, const QString &suffix);
}
