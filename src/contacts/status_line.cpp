/*
 * Builds the main window caption from the one-based list position and the visible count, or a
 * no-contacts notice, then adds the picked album or a search-filter notice after a fixed program
 * title.
 */
#include "status_line.h"

#include "translator.h"

QString StatusLineText(const ListState &state, int visibleCount)
{
    QString text = visibleCount > 0 ? QString::number(state.scrollPosition + 1) + Translate(" of ") +
                                          QString::number(visibleCount) + Translate(" contacts.")
                                    : Translate("No contacts.");
    if (state.showGroup)
        text += Translate("  ALBUM") + QStringLiteral(" = \"") + state.pickerText + QLatin1Char('"');
    else if (state.filterOn)
        text += Translate("  Search filter is on.");
    return QStringLiteral("Sendalix SMS Sender - ") + text;
}
