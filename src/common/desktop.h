#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// What the program asks of the user's desktop: the browser, the mail program, other programs.
class Desktop {
public:
    struct Mail {
        QStringList to;
        QString subject;
        QString body;
        QStringList attachments;
    };

    virtual ~Desktop() = default;
    virtual bool openUrl(const QUrl &url) = 0;
    // Hands a new mail to the user's mail program, which shows it for the user to complete and
    // send. The hand-over's exit status (0 when handed over), -1 when it could not be started.
    virtual int handOverMail(const Mail &mail) = 0;
    // Starts a program detached; its process id, or 0 when it could not start.
    virtual qint64 startProgram(const QString &program, const QStringList &arguments) = 0;

    static Desktop &instance();
    // Takes no ownership; nullptr restores the real desktop.
    static void install(Desktop *desktop);
};
