/*
 * Escapes outside text for one log line. At most 80 UTF-16 units are examined, and "..." is
 * appended when the text was cut.
 */
#include "log_text.h"

namespace {
constexpr qsizetype longestLogText = 80;

bool needsEscape(QChar ch)
{
    const QChar::Category category = ch.category();
    return category == QChar::Other_Control || category == QChar::Other_Format
        || category == QChar::Separator_Line || category == QChar::Separator_Paragraph
        || category == QChar::Other_Surrogate || category == QChar::Other_NotAssigned;
}
}

QString LogText(const QString &text)
{
    QString safe;
    // The cut counts input units before escaping, so the result can be longer: 80 control
    // characters give 480 characters plus "...".
    const qsizetype shown = std::min(text.size(), longestLogText);
    for (qsizetype i = 0; i < shown; ++i) {
        const QChar ch = text[i];
        if (ch == u'\\' || ch == u'"')
            safe += u'\\' + QString(ch);
        else if (needsEscape(ch))
            safe += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QChar(u'0'));
        else
            safe += ch;
    }
    if (shown < text.size())
        safe += QStringLiteral("...");
    return safe;
}
