#pragma once

#include <QString>

// Copies every ordinary file (no folders, no hidden files) that sourcePattern names into
// destinationFolder, overwriting files of the same name. The pattern's last part may hold wild
// cards ("*.*" is every file). With a caption the progress window shows the share of files copied
// and a cancel request stops the copy. True when at least one file was copied.
bool CopyFiles(
    const QString &sourcePattern, const QString &destinationFolder, const QString &progressCaption = {});
