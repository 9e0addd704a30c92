/*
 * Asks for a save path and returns it unchanged when the dialog is cancelled or the name has an
 * extension. Otherwise it appends the suffix and, if that file exists, asks before replacing it,
 * returning an empty text on No.
 */
#include "export_destination.h"

#include "dialogs.h"
#include "translator.h"

#include <QDir>
#include <QFileInfo>

QString ExportDestination::choose(const QString &caption, const QString &filter, const QString &suffix)
{
    const QString chosen = Dialogs::instance().chooseSaveFile(caption, QString(), filter);
    if (chosen.isEmpty() || !QFileInfo(chosen).suffix().isEmpty())
        return chosen;
    const QString path = chosen + QLatin1Char('.') + suffix;
    if (QFileInfo::exists(path)
        && !AskYesNo(Translate("The file already exists. Replace it?") + QLatin1Char('\n')
            + QDir::toNativeSeparators(path)))
        return {};
    return path;
}
