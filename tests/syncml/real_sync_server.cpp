#include "real_sync_server.h"

#include "vcard_codec.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>

namespace {

const QString python = QStringLiteral("/usr/bin/python3");

}

QString RealSyncServer::start(const QString &user, const QString &password)
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return QStringLiteral("no free port");
    const quint16 port = probe.serverPort();
    probe.close();
    QDir(m_state.path()).mkpath(QStringLiteral("cards"));

    QProcess starter;
    starter.start(python,
        { SYNCML_SERVER_STARTER, "start", m_state.path(), QString::number(port), "--peer", "sendalix",
            "SendalixContactManager:" + user, user, password, "--lifetime", "600" });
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
    for (const QString &name : cards().entryList(QDir::Files)) {
        if (const std::optional<ContactCard> card = ReadContactVCard(cardText(name)))
            stored.insert(name, card->name + QStringLiteral(" / ") + card->mobile);
    }
    return stored;
}
