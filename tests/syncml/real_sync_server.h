#pragma once

#include <QDir>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

// The real SyncML server of the tests on a free loopback port, with a fresh card folder and the
// devices of user "ana" registered: by default the installation in the program's folder. Stops
// exactly what it started.
class RealSyncServer {
public:
    RealSyncServer() = default;
    ~RealSyncServer() { stop(); }
    RealSyncServer(const RealSyncServer &) = delete;
    RealSyncServer &operator=(const RealSyncServer &) = delete;

    // Empty text when it runs, else why it does not.
    QString start(const QString &user = QStringLiteral("ana"),
        const QString &password = QStringLiteral("secret"), QStringList devices = {});
    // The device identity of the installation in the program's folder, made now when it has none.
    static QString installationDevice();
    void stop();

    QString url() const { return m_url; }
    QDir cards() const { return QDir(m_state.filePath(QStringLiteral("cards"))); }
    void writeCard(const QString &fileName, const QByteArray &card) const;
    QString cardText(const QString &fileName) const;
    // "name / mobile" of every stored card, by file name.
    QMap<QString, QString> readCards() const;

private:
    QTemporaryDir m_state;
    bool m_started = false;
    QString m_url;
};
