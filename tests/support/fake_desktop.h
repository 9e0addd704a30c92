/*
 * Installs itself with Desktop::install for its lifetime and uninstalls on destruction. Each
 * request is appended to a public list for tests to inspect, and the answers come from fields the
 * test sets beforehand.
 */
#pragma once

#include "desktop.h"

#include <QList>

// Records what the program asked of the desktop instead of doing it.
class FakeDesktop final : public Desktop {
public:
    FakeDesktop() { Desktop::install(this); }
    ~FakeDesktop() override { Desktop::install(nullptr); }

    QList<QUrl> openedUrls;
    QList<Mail> mails;
    QStringList startedPrograms;
    qint64 nextPid = 4242;
    // Returned by every handOverMail call.
    int mailStatus = 0;

    bool openUrl(const QUrl &url) override
    {
        openedUrls << url;
        return true;
    }
    int handOverMail(const Mail &mail) override
    {
        mails << mail;
        return mailStatus;
    }
    qint64 startProgram(const QString &program, const QStringList &) override
    {
        startedPrograms << program;
        return nextPid;
    }
};
