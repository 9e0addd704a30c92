#pragma once

#include "contact_import.h"

// What the import asks and tells the user.
namespace ImportMessages {
// Whether rows matching contacts already present are left out: asked only when there are some.
bool askSkipPresent(int present);
// How many contacts were added, left out as already present and refused for having no name.
void report(const ContactImport::Result &result);
}
