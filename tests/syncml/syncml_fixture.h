#pragma once

#include "capture_server.h"
#include "change_store.h"
#include "sync_messages.h"
#include "sync_session.h"
#include "temp_app_folder.h"

#include <QFile>
#include <gtest/gtest.h>

// A captured message or answer, its example host replaced by the loopback server's address.
inline QByteArray syncFixture(const QString &name, const QString &host = {})
{
    QFile file(QStringLiteral(SYNCML_FIXTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    if (!host.isEmpty())
        bytes.replace("http://sync.example.test", host.toUtf8());
    return bytes;
}

// One session of user "ana" against a loopback server, with the store in a temporary folder.
class SyncFixture : public ::testing::Test {
protected:
    SyncFixture()
    {
        m_session.hostAddress = m_server.url();
        m_session.userName = QStringLiteral("ana");
        m_session.password = QStringLiteral("secret");
        m_session.databaseName = QStringLiteral("contacts");
        m_session.deviceNumber = QStringLiteral("12345678");
        m_session.localIdCounter = 7;
        m_session.StartSession();
    }

    QString host() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.port()); }

    void queueAnswer(const QString &fixture)
    {
        m_server.queue({ 200, syncFixture(fixture, host()).toStdString(), {}, {} });
    }

    // The first message of a session, as the engine builds it.
    void beginFirstMessage()
    {
        m_messages.BeginMessage();
        m_messages.AddDevInfGet();
        m_messages.AddDevInfPut();
        m_messages.AddAlert(QStringLiteral("201"), std::nullopt, m_session.MakeNextAnchor());
    }

    TempAppFolder m_folder;
    CaptureServer m_server;
    SyncSession m_session;
    ChangeStore m_store;
    SyncMessages m_messages { m_session };
};
