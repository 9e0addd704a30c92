/*
 * Builds the import's two dialog texts from translated pieces: the question about skipping
 * contacts already present, and the closing summary, shown as a warning when the import stopped or
 * reading left a warning.
 */
#include "import_messages.h"

#include "dialogs.h"
#include "translator.h"

bool ImportMessages::askSkipPresent(int present)
{
    // No question is shown when nothing matches; answering no adds the present rows again.
    return present == 0
        || AskYesNo(Translate("Contacts of the file already present (same name and number): ")
            + QString::number(present) + QLatin1Char('\n')
            + Translate("Skip them? No adds them again."));
}

void ImportMessages::report(const ContactImport::Result &result, const QString &readingWarning)
{
    QString message = Translate("Number of contacts imported: ") + QString::number(result.imported)
        + QLatin1Char('\n') + Translate("Skipped as already present: ") + QString::number(result.skipped)
        + QLatin1Char('\n') + Translate("Refused for having no name: ") + QString::number(result.refused);
    // failed is tested first, so a save failure hides an unread rest of the file from the message.
    if (result.failed)
        message.prepend(Translate("A contact could not be saved; the import stopped.") + QLatin1Char('\n'));
    else if (result.unread)
        message.prepend(Translate("The rest of the file could not be read; the import stopped.") + QLatin1Char('\n'));
    if (!readingWarning.isEmpty())
        message += QLatin1Char('\n') + readingWarning;
    const bool clean = !result.failed && !result.unread && readingWarning.isEmpty();
    ShowMessage(message, clean ? Dialogs::Kind::Confirmation : Dialogs::Kind::Warning);
}
