#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The built demo service, started on a free loopback port with a fresh data folder.
class DemoServiceProcess {
public:
    // accounts as "user:password"; polls with nothing to report answer after pollWaitMs.
    explicit DemoServiceProcess(
        const QStringList &accounts, int pollWaitMs = 300, const QStringList &moreArguments = {});
    ~DemoServiceProcess();

    bool running() const { return m_port > 0; }
    int port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }
    QString error() const { return m_error; }
    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_port); }
    QString certificatePath() const;
    QString outboxPath() const;
    void stop();

private:
    QTemporaryDir m_data;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};
