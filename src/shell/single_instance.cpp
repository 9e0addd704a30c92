#include "single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

const QByteArray activateCommand = "activate\n";
constexpr int connectPatienceMs = 3000;

QString baseNameFor(const QString &executablePath)
{
    const QFileInfo info(executablePath);
    const QString canonical
        = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("sendalix-") + QString::fromLatin1(hash.left(20));
}

// The user's own runtime folder keeps the names apart from other users of the same machine.
QString runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

}

SingleInstance::SingleInstance(const QString &executablePath, QObject *parent)
    : QObject(parent)
    , m_serverName(serverNameFor(executablePath))
    , m_lockPath(lockFilePathFor(executablePath))
    , m_lock(m_lockPath)
{
    // Only a dead holder makes the lock stale, however long this instance runs.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lock.isLocked())
        m_lock.unlock();
}

QString SingleInstance::serverNameFor(const QString &executablePath)
{
#ifdef Q_OS_WIN
    return baseNameFor(executablePath);
#else
    return QDir(runtimeFolder()).filePath(baseNameFor(executablePath) + QStringLiteral(".socket"));
#endif
}

QString SingleInstance::lockFilePathFor(const QString &executablePath)
{
    return QDir(runtimeFolder()).filePath(baseNameFor(executablePath) + QStringLiteral(".lock"));
}

SingleInstance::Claim SingleInstance::claim()
{
    if (m_lock.tryLock(0))
        return listen();
    if (m_lock.error() != QLockFile::LockFailedError) {
        m_errorText = m_lockPath + QStringLiteral(": cannot be created");
        return Claim::Failed;
    }
    // The lock names no live process of this machine, or names nothing readable. Whoever answers
    // on the socket is the running instance; without an answer the lock is stale, whatever it
    // holds. Removing it refuses while a live process still holds its file lock.
    const QDeadlineTimer deadline(connectPatienceMs);
    do {
        if (askRunningToActivate())
            return Claim::AnotherRunning;
        if (m_lock.removeStaleLockFile() && m_lock.tryLock(0))
            return listen();
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    m_errorText = m_lockPath + QStringLiteral(": held by a start of this program that does not answer");
    return Claim::Failed;
}

SingleInstance::Claim SingleInstance::listen()
{
    // Holding the lock, any socket left by a killed instance is ours to replace.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        m_errorText = m_serverName + QStringLiteral(": ") + m_server->errorString();
        m_lock.unlock();
        return Claim::Failed;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return Claim::Ours;
}

bool SingleInstance::askRunningToActivate() const
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(500))
        return false;
    socket.write(activateCommand);
    const bool sent = socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return sent;
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() < activateCommand.size())
                return;
            if (socket->read(activateCommand.size()) == activateCommand)
                Q_EMIT activationRequested();
            socket->disconnectFromServer();
        });
    }
}
