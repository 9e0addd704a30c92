/*
 * Starts the outside peers the mail tests talk to, a dnsmasq name server and an aiosmtpd mail
 * sink, each as a child process on a loopback port, and reads back what the sink stored. Each
 * object keeps its files in its own temporary folder. It counts as running only once m_port is
 * set, which happens after the server shows it is serving. A port found free can be taken before
 * the server binds it, so each constructor tries up to five times, with a new port unless one was
 * fixed. The destructors stop the process.
 */
#include "mail_peers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>

namespace {

const QString python = QStringLiteral("/usr/bin/python3");
const QString dnsmasq = QStringLiteral("/usr/sbin/dnsmasq");
constexpr int startAttempts = 5;
constexpr int startWaitMs = 10000;

// Asks the process to end and kills it if it is still running after 5 seconds.
void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

bool acceptsConnections(const QString &address, int port)
{
    QTcpSocket socket;
    socket.connectToHost(address, quint16(port));
    return socket.waitForConnected(200);
}

}

int FreeLoopbackPort()
{
    // The system picks a free TCP port, and the same number must also bind for UDP, since a name
    // server listens on both. Ports 53 and 5353 are skipped. Both sockets close on return, so the
    // port is only likely to stay free. After 20 failed tries the result is 0.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTcpServer tcp;
        if (!tcp.listen(QHostAddress::LocalHost, 0))
            continue;
        const quint16 port = tcp.serverPort();
        QUdpSocket udp;
        if (port != 53 && port != 5353 && udp.bind(QHostAddress::LocalHost, port))
            return port;
    }
    return 0;
}

TestNameServer::TestNameServer(const QStringList &records)
{
    const QString config = QDir(m_folder.path()).filePath(QStringLiteral("dnsmasq.conf"));
    QFile file(config);
    // Without a configuration file no start is tried: m_port stays 0 and error() says why.
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write %1").arg(config);
        return;
    }
    // Answers from these records only: no upstream servers, no hosts file, nothing forwarded.
    const QStringList lines = QStringList { QStringLiteral("no-resolv"), QStringLiteral("no-hosts"),
        QStringLiteral("bind-interfaces"), QStringLiteral("listen-address=127.0.0.1"),
        QStringLiteral("local=/test/") }
        + records;
    file.write(lines.join(u'\n').toUtf8() + '\n');
    file.close();
    // Each attempt takes a fresh port; a failed start leaves its reason in m_error.
    for (int attempt = 0; attempt < startAttempts && !running(); ++attempt) {
        const int port = FreeLoopbackPort();
        if (port > 0 && start(config, port))
            m_port = port;
    }
}

bool TestNameServer::start(const QString &config, int port)
{
    // Any process from an earlier attempt is stopped before m_process is reused.
    stopProcess(m_process);
    // dnsmasq logs to the merged output, where the start message is looked for.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(dnsmasq,
        { QStringLiteral("--keep-in-foreground"), QStringLiteral("--conf-file=") + config,
            QStringLiteral("--port=%1").arg(port), QStringLiteral("--user="), QStringLiteral("--pid-file="),
            QStringLiteral("--log-facility=-") });
    if (!m_process.waitForStarted(startWaitMs)) {
        m_error = QStringLiteral("cannot start %1 (package dnsmasq-base)").arg(dnsmasq);
        return false;
    }
    const QDeadlineTimer deadline(startWaitMs);
    QByteArray output;
    // Reads in 200 ms slices until the log says it started, the process exits or 10 seconds pass.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running && !output.contains("started")) {
        m_process.waitForReadyRead(200);
        output += m_process.readAll();
    }
    if (output.contains("started") && m_process.state() == QProcess::Running)
        return true;
    m_error = QStringLiteral("dnsmasq did not start: %1").arg(QString::fromLocal8Bit(output));
    return false;
}

TestNameServer::~TestNameServer()
{
    stopProcess(m_process);
}

TestMailSink::TestMailSink(const QString &handler, const QString &address, int fixedPort)
{
    for (int attempt = 0; attempt < startAttempts && !running(); ++attempt) {
        // A fixed port is tried on every attempt; a zero from FreeLoopbackPort skips the attempt.
        const int port = fixedPort > 0 ? fixedPort : FreeLoopbackPort();
        if (port == 0)
            continue;
        stopProcess(m_process);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // Running from the scripts folder lets Python load the handler class from its smtp_sink
        // module.
        m_process.setWorkingDirectory(QStringLiteral(MAIL_TEST_SCRIPTS));
        m_process.start(python,
            { QStringLiteral("-m"), QStringLiteral("aiosmtpd"), QStringLiteral("-n"), QStringLiteral("-l"),
                QStringLiteral("%1:%2").arg(address).arg(port), QStringLiteral("-s"),
                QStringLiteral("200000000"), QStringLiteral("-c"), QStringLiteral("smtp_sink.") + handler,
                m_folder.path() });
        // A program that cannot start at all is not retried.
        if (!m_process.waitForStarted(startWaitMs)) {
            m_error = QStringLiteral("cannot start %1 -m aiosmtpd (package python3-aiosmtpd)").arg(python);
            return;
        }
        const QDeadlineTimer deadline(startWaitMs);
        // Ready means accepting a TCP connection, polled every 50 ms for up to 10 seconds.
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running
            && !acceptsConnections(address, port))
            QThread::msleep(50);
        if (m_process.state() == QProcess::Running && acceptsConnections(address, port))
            m_port = port;
        else
            m_error = QStringLiteral("aiosmtpd did not start: %1")
                          .arg(QString::fromLocal8Bit(m_process.readAll()));
    }
}

TestMailSink::~TestMailSink()
{
    stopProcess(m_process);
}

QStringList TestMailSink::messageFiles() const
{
    return filesEndingIn(QStringLiteral(".eml"));
}

QStringList TestMailSink::filesEndingIn(const QString &suffix) const
{
    const QDir folder(m_folder.path());
    QStringList files;
    // Full paths of matching files, in name order.
    for (const QString &name : folder.entryList({ u'*' + suffix }, QDir::Files, QDir::Name))
        files << folder.filePath(name);
    return files;
}

QStringList TestMailSink::stalledMessageFiles() const
{
    return filesEndingIn(QStringLiteral(".stalled"));
}

QStringList TestMailSink::envelopeRecipients(const QString &messageFile) const
{
    // The recipients sit in a .rcpt file beside the message, one per line; a missing file gives an
    // empty list.
    QFile file(QString(messageFile).replace(QStringLiteral(".eml"), QStringLiteral(".rcpt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void TestMailSink::clear()
{
    QDir folder(m_folder.path());
    // Only files are removed; the folder stays for the next messages.
    for (const QString &name : folder.entryList(QDir::Files))
        folder.remove(name);
}

QByteArray ParsedMessage(const QString &messageFile)
{
    QProcess parser;
    parser.start(python, { QStringLiteral(MAIL_TEST_SCRIPTS "/parse_message.py"), messageFile });
    // A parser still running after 30 seconds gives an empty result.
    if (!parser.waitForFinished(30000))
        return {};
    return parser.readAllStandardOutput();
}
