#pragma once

#include "desktop.h"

#include <QList>

// Records what the program asked of the desktop instead of doing it.
class FakeDesktop final : public Desktop
{
public:
    FakeDesktop() { Desktop::install(this); }
    ~FakeDesktop() override { Desktop::install(nullptr); }

    QList<QUrl> openedUrls;
    QList<Mail> mails;
    QStringList startedPrograms;
    qint64 nextPid = 4242;

    bool openUrl(const QUrl &url) override
    {
        openedUrls << url;
        return true;
    }
    bool composeMail(const Mail &mail) override
    {
        mails << mail;
        return true;
    }
    qint64 startProgram(const QString &program, const QStringList &) override
    {
        startedPrograms << program;
        return nextPid;
    }
};
