/*
 * Starts and stops the test SyncML server in its own temporary folder and reads and writes the
 * cards the server keeps there. start picks a free loopback port, registers one peer per device
 * and records the URL the starter prints. stop runs the starter's stop command only after a
 * successful start. The card helpers work on the "cards" subfolder, and readCards parses each file
 * with the program's own vCard codec.
 */
#include "real_sync_server.h"

#include "change_store.h"
#include "sync_session.h"
#include "vcard_codec.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>

namespace {

const QString python = QStringLiteral("/usr/bin/python3");

}

QString RealSyncServer::installationDevice()
{
    // A ChangeStore built with no path belongs to the installation in the program's folder; the
    // device identity is taken from it.
    return ChangeStore().DeviceIdentity();
}

QString RealSyncServer::start(const QString &user, const QString &password, QStringList devices)
{
    // Port 0 lets the system pick a free port, which is then released so the server can bind it.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return QStringLiteral("no free port");
    const quint16 port = probe.serverPort();
    probe.close();
    QDir(m_state.path()).mkpath(QStringLiteral("cards"));

    // With no devices given, the installation's own device is registered, so an engine run from
    // the program's folder is accepted.
    if (devices.isEmpty())
        devices << installationDevice();
    QStringList arguments { SYNCML_SERVER_STARTER, "start", m_state.path(), QString::number(port) };
    // Each device becomes its own peer, numbered by its index: two devices give peers 0 and 1,
    // each with the same user and password.
    for (qsizetype i = 0; i < devices.size(); ++i)
        arguments << "--peer" << QStringLiteral("sendalix%1").arg(i) << SyncSession::DeviceSource(user, devices[i])
                  << user << password;
    arguments << "--lifetime" << "600";
    QProcess starter;
    starter.start(python, arguments);
    // A timeout and a non-zero exit both count as failure, and the returned text includes the
    // starter's error output.
    if (!starter.waitForFinished(60000) || starter.exitCode() != 0)
        return QStringLiteral("the SyncML server did not start: ") + starter.readAllStandardError();
    m_started = true;
    m_url = QString::fromUtf8(starter.readAllStandardOutput()).trimmed();
    return {};
}

void RealSyncServer::stop()
{
    if (!m_started)
        return;
    // Cleared before the stop command runs, so a later call, such as the one from the destructor
    // after an explicit stop, does nothing.
    m_started = false;
    QProcess stopper;
    stopper.start(python, { SYNCML_SERVER_STARTER, "stop", m_state.path() });
    stopper.waitForFinished(30000);
}

void RealSyncServer::writeCard(const QString &fileName, const QByteArray &card) const
{
    QFile file(cards().filePath(fileName));
    if (file.open(QIODevice::WriteOnly))
        file.write(card);
}

QString RealSyncServer::cardText(const QString &fileName) const
{
    QFile file(cards().filePath(fileName));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QMap<QString, QString> RealSyncServer::readCards() const
{
    QMap<QString, QString> stored;
    // Files the codec cannot read are left out; the map is keyed by file name, so equal cards in
    // two files both appear.
    for (const QString &name : cards().entryList(QDir::Files)) {
        if (const std::optional<ContactCard> card = ReadContactVCard(cardText(name)))
            stored.insert(name, card->name + QStringLiteral(" / ") + card->mobile);
    }
    return stored;
}
