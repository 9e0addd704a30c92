/*
 * Keeps each chat line with its time, kind, words and text, and builds the shown form only when
 * asked, so notices follow the current language. newestLine gives the last line added; text gives
 * all of them, newest first.
 */
#include "chat_log.h"

#include "clock.h"
#include "translator.h"

namespace {
QString withLineFeeds(QString text)
{
    // Example: "a\r\nb\r" becomes "a\nb\r", then "a\nb\n".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(u'\r', u'\n');
}
}

void ChatLog::addNotice(const QString &englishWords, const QString &data)
{
    add(Kind::Notice, englishWords, data);
}

void ChatLog::addOwnText(const QString &text)
{
    add(Kind::Own, QString(), text);
}

void ChatLog::addPartnerText(const QString &partner, const QString &text)
{
    add(Kind::Partner, partner, text);
}

void ChatLog::add(Kind kind, const QString &words, const QString &text)
{
    m_lines.append({ Now(), kind, words, withLineFeeds(text) });
}

QString ChatLog::shown(const Line &line)
{
    // Example: "09:05  " before each line.
    const QString time = line.time.toString(QStringLiteral("HH:mm")) + QStringLiteral("  ");
    switch (line.kind) {
    case Kind::Own:
        return time + Translate(QStringLiteral("You:")) + u' ' + line.text;
    case Kind::Partner:
        // The partner's name is shown untranslated.
        return time + line.words + QStringLiteral(": ") + line.text;
    case Kind::Notice:
        break;
    }
    // Notice words are translated at show time; the data follows unchanged, so it carries its own
    // spacing.
    return time + Translate(line.words) + line.text;
}

QString ChatLog::newestLine() const
{
    return m_lines.isEmpty() ? QString() : shown(m_lines.last());
}

QString ChatLog::text() const
{
    QStringList lines;
    lines.reserve(m_lines.size());
    // Reversed to match the view, which puts the newest line on top.
    for (auto it = m_lines.crbegin(); it != m_lines.crend(); ++it)
        lines << shown(*it);
    return lines.join(u'\n');
}
