/*
 * Starts the demo service binary as a child process and waits for it to report its port. The
 * service gets port 0 and a data folder inside a temporary directory, so the certificate and
 * outbox paths point into that same folder. The constructor blocks until the child prints a full
 * line, exits, or 15 seconds pass. running() then tells whether a positive port was parsed, and
 * error() explains the failure otherwise. The destructor stops the child.
 */
#include "demo_service_process.h"

#include <QDeadlineTimer>
#include <QDir>

DemoServiceProcess::DemoServiceProcess(
    const QStringList &accounts, int pollWaitMs, const QStringList &moreArguments)
{
    // Port 0 leaves the choice of a free port to the service, which reports it on standard output.
    QStringList arguments { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
        m_data.path(), QStringLiteral("--poll-wait-ms"), QString::number(pollWaitMs) };
    arguments << moreArguments;
    for (const QString &account : accounts)
        arguments << QStringLiteral("--account") << account;
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral(DEMO_SERVICE_BINARY), arguments);
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("cannot start %1").arg(QStringLiteral(DEMO_SERVICE_BINARY));
        return;
    }
    const QDeadlineTimer deadline(15000);
    QByteArray output;
    while (!deadline.hasExpired() && !output.contains('\n') && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        output += m_process.readAllStandardOutput();
    }
    const qsizetype colon = output.lastIndexOf(':');
    // The port is read from a first output line starting "Listening on" and ending in
    // ":4433"-style text: everything after the last colon is converted, e.g. 4433. Any other
    // output, or a missing colon, leaves the port at 0.
    m_port = output.startsWith("Listening on") && colon > 0 ? output.mid(colon + 1).trimmed().toInt() : 0;
    if (m_port <= 0)
        m_error = QStringLiteral("demo service did not start: %1")
                      .arg(QString::fromLocal8Bit(m_process.readAllStandardError()));
}

DemoServiceProcess::~DemoServiceProcess()
{
    stop();
}

void DemoServiceProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // terminate asks the child to exit. If it is still running after five seconds, kill forces it,
    // so a child that ignores the request is still ended.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

QString DemoServiceProcess::certificatePath() const
{
    return QDir(m_data.path()).filePath(QStringLiteral("certificate.pem"));
}

QString DemoServiceProcess::outboxPath() const
{
    return QDir(m_data.path()).filePath(QStringLiteral("outbox.jsonl"));
}
