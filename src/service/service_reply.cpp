/*
 * Pulls the quoted m, m2 and s values out of a reply by scanning forward with one shrinking view,
 * so each key is searched only after the last key found. Values are trimmed of blanks and control
 * characters.
 */
#include "service_reply.h"

namespace {

bool isBlankOrControl(QChar c)
{
    // Tab, newline and every other code up to the space, plus DEL, count as trimmable.
    return c.unicode() <= 0x20 || c.unicode() == 0x7F;
}

QString trimmed(QStringView value)
{
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && isBlankOrControl(value[begin]))
        ++begin;
    while (end > begin && isBlankOrControl(value[end - 1]))
        --end;
    return value.sliced(begin, end - begin).toString();
}

// Finds key in the working text; when found the working text starts just after it.
QString takeValue(QStringView &working, QStringView key)
{
    const qsizetype at = working.indexOf(key);
    if (at < 0)
        return {};
    // The view moves past the key even when no closing quote follows, so later keys are looked for
    // only after this one.
    working = working.sliced(at + key.size());
    const qsizetype close = working.indexOf(u'"');
    return close < 0 ? QString() : trimmed(working.first(close));
}

}

ServiceReply ParseServiceReply(const QString &text)
{
    QStringView working(text);
    ServiceReply reply;
    reply.m = takeValue(working, u"m=\"");
    reply.m2 = takeValue(working, u"m2=\"");
    reply.s = takeValue(working, u"s=\"");
    return reply;
}
