/*
 * Builds the text from the largest unit down; once a unit is shown, every smaller one is too, so
 * 3601 seconds gives " 1 h. 0 m. 1 sec.".
 */
#include "duration_text.h"

#include "translator.h"
#include "text_helpers.h"

QString DurationText(qint64 seconds)
{
    QString text;
    const qint64 days = seconds / 86400;
    if (days > 0)
        text = IntText(days) + Translate(" days");
    const qint64 hours = seconds % 86400 / 3600;
    if (hours > 0 || !text.isEmpty())
        text += ' ' + IntText(hours) + Translate(" h.");
    const qint64 minutes = seconds % 3600 / 60;
    if (minutes > 0 || !text.isEmpty())
        text += ' ' + IntText(minutes) + Translate(" m.");
    return text + ' ' + IntText(seconds % 60) + Translate(" sec.");
}
