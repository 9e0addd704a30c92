#pragma once

#include "server_card_parts.h"
#include "sync_transport.h"

#include <QDomDocument>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

struct SyncReportLine;
struct SyncSession;

// The message layer of a SyncML 1.1 client: builds each outgoing message as a document, sends
// it in one POST and keeps the server's answer for the engine to read.
class SyncMessages {
public:
    static constexpr const char *sentCopyName = "xmlSentByContactManager2.xml";
    static constexpr const char *receivedCopyName = "xmlReceivedByContactManager.xml";
    // Fewer, larger messages cost the client less per item; with our statuses for them the server
    // still holds both within its buffer.
    static constexpr int announcedMaxMsgSize = 60000;
    static constexpr int smallestAnnouncedMaxMsgSize = 2000;

    explicit SyncMessages(SyncSession &session);

    // One POST and its answer; given the address and the message.
    using Exchange = std::function<HttpConnection::Response(const QString &url, const QByteArray &body)>;

    SyncTransport &transport() { return m_transport; }
    // Messages go through exchange instead of the HTTP transport; an empty one restores it.
    void setExchange(Exchange exchange) { m_exchange = std::move(exchange); }

    // A new outgoing message: header, body and, from the second message of a session on, the
    // status for the server's header.
    void BeginMessage();
    void AddDevInfGet();
    void AddDevInfPut();
    // No Meta at all when there is neither a last nor a next anchor (an Alert 222 needs none).
    void AddAlert(const QString &code, const std::optional<QString> &lastAnchor, const QString &nextAnchor);
    QDomElement AddSync();
    // kind is "Add" or "Replace"; without a local id the counter gives one. Returns the id used.
    // serverParts: what the server's own card of the contact held besides name and mobile.
    QString AddItemCommand(QDomElement &sync, const QString &kind, const QString &name, const QString &mobile,
        const QString &localId = {}, const ServerCardParts &serverParts = {});
    void AddDeleteCommand(QDomElement &sync, const QString &localId);
    void AddStatusFor(const QDomElement &command, const QString &code);
    // Writes nothing when no entries were gathered. Returns how many went.
    int AddMap();

    // Sends the message (closed with Final unless the package goes on) and reads the answer.
    // False on any failure, with errorText set unless the user cancelled.
    bool ExchangeMessage(bool final = true);

    // The message as it would go now, Final included; for keeping within a size.
    QByteArray OutgoingText() const;
    // Where the next message goes: the server's RespURI once given, on the host's own origin;
    // none when the RespURI points elsewhere.
    std::optional<QString> PostAddress() const;

    QDomElement AnswerRoot() const { return m_answer.documentElement(); }
    QList<QDomElement> ServerBodyCommands() const;

private:
    QDomElement addCommand(const QString &name);
    QDomElement append(QDomElement parent, const QString &name, const QString &text = QString());
    QDomElement appendMetinf(QDomElement parent, const QString &name, const QString &text);
    void appendLocUri(QDomElement parent, const QString &name, const QString &uri);
    QByteArray credentials() const;
    int maxMsgSizeToAnnounce() const;
    void readAnswerHeader();
    SyncReportLine failureLine(const HttpConnection::Response &response) const;
    void writeDeveloperCopy(const char *name, const QByteArray &bytes) const;

    SyncSession &m_session;
    SyncTransport m_transport;
    Exchange m_exchange;
    QDomDocument m_outgoing;
    QDomElement m_body;
    QDomDocument m_answer;
};
