#pragma once

#include "list_state.h"

#include <QString>

// The main window's caption, which tells the position in the list, the count and what limits it.
QString StatusLineText(const ListState &state, int visibleCount);
