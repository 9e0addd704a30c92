#pragma once

#include "chat_controller.h"
#include "chat_page.h"
#include "service_session.h"

#include <QStringList>

// One signed-in user of the chat: the session with its connections, the page and its controller.
// Build it after the service settings point at the service it talks to.
struct ChatClient
{
    ChatClient(const QString &user, const QString &password);

    QString user;
    QString password;
    ServiceSession session;
    ChatPage page;
    ChatController controller{session, page};

    QStringList logLines() const;  // newest first, without their times
    QStringList shownLines() const; // as shown, times included
    QString topLine() const;
    QString caption() const;
};
