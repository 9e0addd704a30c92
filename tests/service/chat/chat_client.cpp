/*
 * Builds one signed-in chat user for tests and reads the conversation memo back as text lines.
 * Times can be stripped from those lines, and the first line is used as the newest entry.
 */
#include "chat_client.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

ChatClient::ChatClient(const QString &user, const QString &password)
    : user(user)
    , password(password)
{
    // The lambda reads the members through this, so it returns the current user and password
    // rather than the constructor's arguments.
    session.setCredentialsProvider([this] { return ServiceSession::Credentials{this->user, this->password}; });
    session.client().setPollCredentials(user, password);
    session.setSignedIn(true);
}

QStringList ChatClient::logLines() const
{
    // Matches a leading "hh:mm" and two spaces, so "09:07  x: Hello" becomes "x: Hello".
    static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d  "));
    QStringList lines = shownLines();
    for (QString &line : lines)
        line.remove(time);
    return lines;
}

QStringList ChatClient::shownLines() const
{
    const QString text = page.conversationMemo()->toPlainText();
    // An empty memo gives no lines rather than a single empty one.
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

QString ChatClient::topLine() const
{
    // value(0) yields an empty string when nothing has been logged.
    return logLines().value(0);
}

QString ChatClient::caption() const
{
    return page.callHangButton()->text();
}
