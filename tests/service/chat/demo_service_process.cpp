/*
 * Runs the demo service as a child process with a fresh data folder and learns its port from its
 * output. The constructor asks for port 0 and reads standard output until the "Listening on" line
 * names the port. When the process does not start, exits, or stays silent for 15 s, a failure text
 * is left instead and the port stays 0. stop ends the process and is also run by the destructor.
 */
#include "demo_service_process.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

DemoServiceProcess::DemoServiceProcess(const QStringList &accounts, int pollWaitMs)
{
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), m_data.path(),
                          QStringLiteral("--poll-wait-ms"), QString::number(pollWaitMs)};
    for (const QString &account : accounts)
        arguments << QStringLiteral("--account") << account;
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(QStringLiteral(DEMO_SERVICE_BINARY), arguments);
    if (!m_process.waitForStarted(10000)) {
        m_failure = QStringLiteral("cannot start %1: %2").arg(QStringLiteral(DEMO_SERVICE_BINARY), m_process.errorString());
        return;
    }
    static const QRegularExpression listening(QStringLiteral("Listening on https://127\\.0\\.0\\.1:(\\d+)"));
    QByteArray output;
    const QDeadlineTimer deadline(15000);
    // Output is gathered across reads, since the line may arrive in pieces; the loop also ends
    // when the process exits.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(int(deadline.remainingTime()));
        output += m_process.readAllStandardOutput();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            m_port = match.captured(1).toInt();
            return;
        }
    }
    m_failure = QStringLiteral("the demo service did not report its port; output: ") + QString::fromUtf8(output);
}

DemoServiceProcess::~DemoServiceProcess()
{
    stop();
}

QString DemoServiceProcess::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

QString DemoServiceProcess::certificatePath() const
{
    return m_data.filePath(QStringLiteral("certificate.pem"));
}

void DemoServiceProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // A polite stop first, then a kill after 5 s.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}
