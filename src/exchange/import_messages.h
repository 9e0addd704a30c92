#pragma once

#include "contact_import.h"

// What the import asks and tells the user.
namespace ImportMessages {
// Whether rows matching contacts already present are left out: asked only when there are some.
bool askSkipPresent(int present);
// How many contacts were added, left out as already present and refused for having no name,
// why the import stopped early, and the warning the reading left (empty for none).
void report(const ContactImport::Result &result, const QString &readingWarning = QString());
}
