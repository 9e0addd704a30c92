#pragma once

#include <QByteArray>
#include <QString>

// Writes the bytes to one file kept for the whole run and imports it the way the import window
// does: open by content, then every sheet's column names and rows. Stops the run when a
// property fails: only a reason a file can have, every sheet read alike twice, rows no wider
// than the column names, and no table beyond the cell limit.
void CheckWorkbookBytes(const QByteArray &bytes, const QString &fileName);
