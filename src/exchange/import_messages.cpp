#include "import_messages.h"

#include "dialogs.h"
#include "translator.h"

bool ImportMessages::askSkipPresent(int present)
{
    return present == 0
        || AskYesNo(Translate("Contacts of the file already present (same name and number): ")
            + QString::number(present) + QLatin1Char('\n')
            + Translate("Skip them? No adds them again."));
}

void ImportMessages::report(const ContactImport::Result &result)
{
    const QString counts = Translate("Number of contacts imported: ") + QString::number(result.imported)
        + QLatin1Char('\n') + Translate("Skipped as already present: ") + QString::number(result.skipped)
        + QLatin1Char('\n') + Translate("Refused for having no name: ") + QString::number(result.refused);
    if (result.failed)
        ShowMessage(Translate("A contact could not be saved; the import stopped.") + QLatin1Char('\n') + counts,
            Dialogs::Kind::Warning);
    else
        ShowMessage(counts);
}
