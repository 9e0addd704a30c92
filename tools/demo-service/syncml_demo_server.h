#pragma once

#include "syncml_card_store.h"

#include <QByteArray>
#include <QDateTime>
#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

class AccountStore;
class QXmlStreamWriter;

// A small SyncML 1.1 server for the demo accounts: basic authentication, slow and two-way
// synchronisation of one address book per user with anchors per device, Add, Replace and Delete
// both ways, Map, and packages split over several messages within the client's MaxMsgSize. A device
// whose DevInf lists the card properties it holds changes only those with its Replace.
// Independent of the HTTP server: one call per posted message.
class SyncMLDemoServer {
public:
    static constexpr int maxBodyBytes = 1024 * 1024;
    static constexpr int maxCommands = 5000;
    static constexpr int maxSessions = 100;
    static constexpr int maxSessionsPerUser = 4;
    static constexpr int sessionIdleSeconds = 300;
    // Within the HTTP server's body limit.
    static constexpr int ourMaxMsgSize = 60000;

    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/vnd.syncml+xml";
    };

    // baseUrl is the address clients post to; session addresses add "?sessionid=N" to it.
    SyncMLDemoServer(QString dataFolder, const AccountStore &accounts, QString baseUrl);
    ~SyncMLDemoServer();

    // sessionId: the "sessionid" query value of the request, empty for a new session.
    Reply handle(const QByteArray &body, const QString &sessionId);

private:
    struct Session;
    struct Outgoing;
    // The first message's credentials, checked: 212 with the user, 401 or 407.
    struct Login {
        int status = 0;
        QString user;
    };

    Login checkLogin(const QDomDocument &document) const;
    Reply handleLocked(const QDomDocument &document, const QString &sessionId, const Login &login);
    Session *startSession(const QDomElement &header, const Login &login, int &headerStatus);
    void endOlderSessions(const QString &user, const QString &device);
    void handleCommand(Session &session, const QDomElement &command, Outgoing &out);
    void handleAlert(Session &session, const QDomElement &alert, Outgoing &out);
    void handlePut(Session &session, const QDomElement &put);
    void keepCardProperties(Session &session);
    void handleSync(Session &session, const QDomElement &sync, Outgoing &out);
    QString applyClientItem(Session &session, const QDomElement &command, QString &serverId);
    QString takeUnpairedCardNamed(Session &session, const QString &formattedName);
    void handleMap(Session &session, const QDomElement &map, Outgoing &out);
    void queueServerChanges(Session &session);
    void writeServerChanges(Session &session, Outgoing &out, bool &final);
    void finish(Session &session);
    SyncMLCardStore &storeOf(const QString &user);
    void dropIdleSessions();

    QString m_folder;
    const AccountStore &m_accounts;
    QString m_baseUrl;
    std::mutex m_lock;
    QHash<QString, std::shared_ptr<Session>> m_sessions;
    quint64 m_uses = 0;
    QHash<QString, std::shared_ptr<SyncMLCardStore>> m_stores;
};
