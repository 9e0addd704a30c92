#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// The built demo service on a free loopback port with a fresh data folder.
class DemoServiceProcess
{
public:
    // accounts as "user:password".
    DemoServiceProcess(const QStringList &accounts, int pollWaitMs);
    ~DemoServiceProcess();

    bool started() const { return m_port > 0; }
    QString failure() const { return m_failure; }
    QString baseUrl() const;
    // The self-signed certificate the clients must trust.
    QString certificatePath() const;
    void stop();

private:
    QTemporaryDir m_data;
    QProcess m_process;
    int m_port = 0;
    QString m_failure;
};
