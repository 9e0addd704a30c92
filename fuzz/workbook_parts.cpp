/*
 * Cuts the input at each separator, and the text after the last one becomes the final part, so N
 * separators give N + 1 parts.
 */
#include "workbook_parts.h"

QList<QByteArray> WorkbookParts(const QByteArray &input)
{
    static const QByteArray separator("\n--part--\n");
    QList<QByteArray> parts;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = input.indexOf(separator, start);
        if (end < 0)
            break;
        parts << input.mid(start, end - start);
        start = end + separator.size();
    }
    parts << input.mid(start);
    return parts;
}
