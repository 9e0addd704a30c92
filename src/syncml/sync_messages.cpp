/*
 * Builds each SyncML message of a session as a DOM document, sends it and keeps the server's
 * answer. BeginMessage resets the per-message counters in the shared SyncSession and writes the
 * header. The Add* methods then append commands under m_body, each numbered from
 * SyncSession::commandNumber. ExchangeMessage serialises the document and posts it to PostAddress,
 * or through the injected Exchange. It parses the answer into m_answer and copies its header
 * values back into the session, where the next message and the engine read them through AnswerRoot
 * and ServerBodyCommands.
 */
#include "sync_messages.h"

#include "app_folder.h"
#include "contact_store.h"
#include "developer_mode.h"
#include "sync_answer.h"
#include "sync_session.h"
#include "sync_xml_writer.h"
#include "vcard_codec.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QUrl>
#include <algorithm>

namespace {

// Namespace put on each Meta child that appendMetinf writes.
const QString metinf = QStringLiteral("syncml:metinf");
const QString devInfType = QStringLiteral("application/vnd.syncml-devinf+xml");
// Servers add their session to their own address, as "?session=" or "?sessionid="; records kept
// under that address must outlive the session.
const QString sessionSuffix = QStringLiteral("?session");

// Any "http://" becomes "https://" for a secure connection.
QString withScheme(QString address, bool secure)
{
    if (secure)
        address.replace(QStringLiteral("http://"), QStringLiteral("https://"), Qt::CaseInsensitive);
    return address;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const int defaultPort = a.scheme() == u"https" ? 443 : 80;
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPort) == b.port(defaultPort);
}

}

SyncMessages::SyncMessages(SyncSession &session)
    : m_session(session)
{
}

// Creates the element in the outgoing document and returns it so calls can nest. A null text gives
// an element with no text node, while an empty but non-null string adds an empty text node.
QDomElement SyncMessages::append(QDomElement parent, const QString &name, const QString &text)
{
    QDomElement element = m_outgoing.createElement(name);
    if (!text.isNull())
        element.appendChild(m_outgoing.createTextNode(text));
    parent.appendChild(element);
    return element;
}

// Same as append, then puts the element in the metinf namespace.
QDomElement SyncMessages::appendMetinf(QDomElement parent, const QString &name, const QString &text)
{
    QDomElement element = append(parent, name, text);
    element.setAttribute(QStringLiteral("xmlns"), metinf);
    return element;
}

// Writes <name><LocURI>uri</LocURI></name>, the shape of every Target and Source written here.
void SyncMessages::appendLocUri(QDomElement parent, const QString &name, const QString &uri)
{
    append(append(parent, name), QStringLiteral("LocURI"), uri);
}

// Commands directly under SyncBody take the next number from the session counter. BeginMessage
// resets that counter to 0, so the first command of each message is CmdID 1.
QDomElement SyncMessages::addCommand(const QString &name)
{
    QDomElement command = append(m_body, name);
    append(command, QStringLiteral("CmdID"), QString::number(++m_session.commandNumber));
    return command;
}

// "user:password" in UTF-8, then Base64, the form the auth-basic Cred declares. These are also the
// exact bytes masked in the developer copy.
QByteArray SyncMessages::credentials() const
{
    return (m_session.userName + u':' + m_session.password).toUtf8().toBase64();
}

// Our answer to a server's message carries a status for each of its commands, which can take
// more room than the commands did (a Delete's status is larger than the Delete): once the server
// has named its limit, its messages are asked to stay well within it.
int SyncMessages::maxMsgSizeToAnnounce() const
{
    // With no server limit known (0 before the first answer, or a header without MaxMsgSize), the
    // full announcedMaxMsgSize is offered.
    if (m_session.serverMaxMsgSize <= 0)
        return announcedMaxMsgSize;
    // Six tenths of the server's limit, kept between the two constants. A limit of 20000 gives
    // 12000; 1000 gives 600, raised to 2000; 200000 gives 120000, lowered to 60000. The product is
    // taken in qint64 so a large limit cannot overflow int.
    return int(std::clamp<qint64>(
        qint64(m_session.serverMaxMsgSize) * 6 / 10, smallestAnnouncedMaxMsgSize, announcedMaxMsgSize));
}

void SyncMessages::BeginMessage()
{
    // Map entries are cleared here, so only those gathered while this message is built reach its
    // AddMap.
    m_session.mapEntries.clear();
    m_session.commandNumber = 0;
    // Both counters restart at 0 in StartSession, so the first message of a session has MsgID 1
    // and messagesBegun 1.
    ++m_session.messagesBegun;
    ++m_session.messageNumber;

    m_outgoing = QDomDocument();
    QDomElement root = m_outgoing.createElement(QStringLiteral("SyncML"));
    // The namespace joins "SYNCML:SYNCML" and the version constant.
    root.setAttribute(QStringLiteral("xmlns"), QStringLiteral("SYNCML:SYNCML") + SyncSession::version);
    m_outgoing.appendChild(root);

    QDomElement header = append(root, QStringLiteral("SyncHdr"));
    append(header, QStringLiteral("VerDTD"), SyncSession::version);
    append(header, QStringLiteral("VerProto"), QStringLiteral("SyncML/") + SyncSession::version);
    append(header, QStringLiteral("SessionID"), QString::number(m_session.sessionNumber));
    append(header, QStringLiteral("MsgID"), QString::number(m_session.messageNumber));
    // targetAddress starts as the host in StartSession, and the header names whatever the session
    // holds at the time of this call.
    appendLocUri(header, QStringLiteral("Target"), m_session.targetAddress);
    appendLocUri(header, QStringLiteral("Source"), m_session.deviceSource());
    // Credentials go in every header while sendCredentials is set; StartSession turns it on.
    if (m_session.sendCredentials) {
        QDomElement cred = append(header, QStringLiteral("Cred"));
        QDomElement meta = append(cred, QStringLiteral("Meta"));
        appendMetinf(meta, QStringLiteral("Format"), QStringLiteral("b64"));
        appendMetinf(meta, QStringLiteral("Type"), QStringLiteral("syncml:auth-basic"));
        // Base64 output is plain ASCII, so reading it as Latin-1 keeps it intact.
        append(cred, QStringLiteral("Data"), QString::fromLatin1(credentials()));
    }
    // Written into every header, so the figure follows the server's latest limit as
    // readAnswerHeader stores it.
    appendMetinf(append(header, QStringLiteral("Meta")), QStringLiteral("MaxMsgSize"),
        QString::number(maxMsgSizeToAnnounce()));

    m_body = append(root, QStringLiteral("SyncBody"));
    // From the second message on, the first command answers the server's last header. MsgRef is
    // the server's MsgID, and CmdRef 0 with Cmd SyncHdr points at that header rather than at a
    // command.
    if (m_session.messagesBegun > 1) {
        QDomElement status = addCommand(QStringLiteral("Status"));
        append(status, QStringLiteral("MsgRef"), m_session.serverMsgID);
        append(status, QStringLiteral("CmdRef"), QStringLiteral("0"));
        append(status, QStringLiteral("Cmd"), QStringLiteral("SyncHdr"));
        append(status, QStringLiteral("TargetRef"), m_session.serverTarget);
        append(status, QStringLiteral("SourceRef"), m_session.targetAddress);
        append(status, QStringLiteral("Data"), QStringLiteral("212"));
    }
}

// Asks the server for its device information at the devinf address.
void SyncMessages::AddDevInfGet()
{
    QDomElement get = addCommand(QStringLiteral("Get"));
    appendMetinf(append(get, QStringLiteral("Meta")), QStringLiteral("Type"), devInfType);
    appendLocUri(append(get, QStringLiteral("Item")), QStringLiteral("Target"), SyncSession::devInfAddress);
}

void SyncMessages::AddDevInfPut()
{
    // A missing or "0" device number is replaced by a random one and stored in the session, so
    // later headers' Source and anchors carry it.
    if (m_session.deviceNumber.isEmpty() || m_session.deviceNumber == u"0")
        m_session.deviceNumber = QString::number(QRandomGenerator::global()->bounded(89999999));

    QDomElement put = addCommand(QStringLiteral("Put"));
    appendMetinf(append(put, QStringLiteral("Meta")), QStringLiteral("Type"), devInfType);
    QDomElement item = append(put, QStringLiteral("Item"));
    appendLocUri(item, QStringLiteral("Source"), SyncSession::devInfAddress);
    QDomElement devInf = append(append(item, QStringLiteral("Data")), QStringLiteral("DevInf"));
    devInf.setAttribute(QStringLiteral("xmlns"), QStringLiteral("syncml:devinf"));
    append(devInf, QStringLiteral("VerDTD"), SyncSession::version);
    append(devInf, QStringLiteral("DevID"), m_session.deviceNumber);
    append(devInf, QStringLiteral("DevTyp"), QStringLiteral("workstation"));
    // One data store, named by the session's database, the same name that Alert and Sync use as
    // Target and Source.
    QDomElement store = append(devInf, QStringLiteral("DataStore"));
    append(store, QStringLiteral("SourceRef"), m_session.databaseName);
    for (const QString &preference : { QStringLiteral("Rx-Pref"), QStringLiteral("Tx-Pref") }) {
        QDomElement element = append(store, preference);
        append(element, QStringLiteral("CTType"), QStringLiteral("text/x-vcard"));
        append(element, QStringLiteral("VerCT"), QStringLiteral("2.1"));
    }
    QDomElement capabilities = append(store, QStringLiteral("SyncCap"));
    append(capabilities, QStringLiteral("SyncType"), QStringLiteral("1"));
    append(capabilities, QStringLiteral("SyncType"), QStringLiteral("2"));
    // The properties our cards carry: a server keeps the others of its cards when we replace them.
    QDomElement ctCap = append(devInf, QStringLiteral("CTCap"));
    append(ctCap, QStringLiteral("CTType"), QStringLiteral("text/x-vcard"));
    // A property with a value gets a ValEnum after its PropName. An empty literal's first
    // character is '\0', so *value is false and N, FN and TEL are named alone.
    for (const auto &[property, value] :
        { std::pair { "BEGIN", "VCARD" }, std::pair { "END", "VCARD" }, std::pair { "VERSION", "2.1" },
            std::pair { "N", "" }, std::pair { "FN", "" }, std::pair { "TEL", "" } }) {
        append(ctCap, QStringLiteral("PropName"), QString::fromLatin1(property));
        if (*value)
            append(ctCap, QStringLiteral("ValEnum"), QString::fromLatin1(value));
    }
}

void SyncMessages::AddAlert(
    const QString &code, const std::optional<QString> &lastAnchor, const QString &nextAnchor)
{
    // The database is both Target and Source of the Alert's item.
    QDomElement alert = addCommand(QStringLiteral("Alert"));
    append(alert, QStringLiteral("Data"), code);
    QDomElement item = append(alert, QStringLiteral("Item"));
    appendLocUri(item, QStringLiteral("Target"), m_session.databaseName);
    appendLocUri(item, QStringLiteral("Source"), m_session.databaseName);
    // Once an anchor is written, Next always goes in, even when empty, while Last goes in only
    // when given. A first sync with no Last therefore still sends Next.
    if (!lastAnchor && nextAnchor.isEmpty())
        return;
    QDomElement anchor
        = appendMetinf(append(item, QStringLiteral("Meta")), QStringLiteral("Anchor"), QString());
    if (lastAnchor)
        append(anchor, QStringLiteral("Last"), *lastAnchor);
    append(anchor, QStringLiteral("Next"), nextAnchor);
}

// The returned Sync is the parent that AddItemCommand and AddDeleteCommand append to.
QDomElement SyncMessages::AddSync()
{
    QDomElement sync = addCommand(QStringLiteral("Sync"));
    appendLocUri(sync, QStringLiteral("Target"), m_session.databaseName);
    appendLocUri(sync, QStringLiteral("Source"), m_session.databaseName);
    return sync;
}

QString SyncMessages::AddItemCommand(QDomElement &sync, const QString &kind, const QString &name,
    const QString &mobile, const QString &localId, const ServerCardParts &serverParts)
{
    // An empty localId takes the counter's value and advances it. The id is returned so the caller
    // knows which id the new item carries.
    const QString id = localId.isEmpty() ? m_session.TakeLocalId() : localId;
    // Item commands sit inside the Sync, not under SyncBody, so they bypass addCommand but still
    // take the next CmdID from the same counter.
    QDomElement command = m_outgoing.createElement(kind);
    sync.appendChild(command);
    append(command, QStringLiteral("CmdID"), QString::number(++m_session.commandNumber));
    appendMetinf(
        append(command, QStringLiteral("Meta")), QStringLiteral("Type"), QStringLiteral("text/x-vcard"));
    QDomElement item = append(command, QStringLiteral("Item"));
    appendLocUri(item, QStringLiteral("Source"), id);
    // The vCard goes in a CDATA section, so characters such as & and < in a name need no escaping.
    append(item, QStringLiteral("Data"))
        .appendChild(m_outgoing.createCDATASection(BuildContactVCard(name, mobile, serverParts)));
    return id;
}

void SyncMessages::AddDeleteCommand(QDomElement &sync, const QString &localId)
{
    // No Meta and no Data: the local id alone names what is deleted.
    QDomElement command = m_outgoing.createElement(QStringLiteral("Delete"));
    sync.appendChild(command);
    append(command, QStringLiteral("CmdID"), QString::number(++m_session.commandNumber));
    // A client names its own items by Source; Target would be the server's id, which we never hold.
    appendLocUri(append(command, QStringLiteral("Item")), QStringLiteral("Source"), localId);
}

void SyncMessages::AddStatusFor(const QDomElement &command, const QString &code)
{
    // MsgRef is the server MsgID read from the last answer, CmdRef the command's CmdID and Cmd its
    // tag name.
    QDomElement status = addCommand(QStringLiteral("Status"));
    append(status, QStringLiteral("MsgRef"), m_session.serverMsgID);
    append(status, QStringLiteral("CmdRef"), FindNodeText(command, { QStringLiteral("CmdID") }));
    append(status, QStringLiteral("Cmd"), command.tagName());
    const QStringList target { QStringLiteral("Item"), QStringLiteral("Target"), QStringLiteral("LocURI") };
    const QStringList source { QStringLiteral("Item"), QStringLiteral("Source"), QStringLiteral("LocURI") };
    // TargetRef and SourceRef are written only when the command's Item had those LocURIs.
    if (!FindNode(command, target).isNull())
        append(status, QStringLiteral("TargetRef"), FindNodeText(command, target));
    if (!FindNode(command, source).isNull())
        append(status, QStringLiteral("SourceRef"), FindNodeText(command, source));
    append(status, QStringLiteral("Data"), code);

    // When the command carried anchors, as an Alert can, they are echoed back under
    // Item/Data/Anchor.
    const QStringList anchorPath { QStringLiteral("Item"), QStringLiteral("Meta"), QStringLiteral("Anchor") };
    const QDomNode last = FindNode(command, anchorPath + QStringList { QStringLiteral("Last") });
    const QDomNode next = FindNode(command, anchorPath + QStringList { QStringLiteral("Next") });
    if (last.isNull() && next.isNull())
        return;
    QDomElement anchor = append(
        append(append(status, QStringLiteral("Item")), QStringLiteral("Data")), QStringLiteral("Anchor"));
    // The echoed Anchor takes the xmlns of the command's own Anchor, read through Next or, when
    // Next is absent, Last. None is set when that Anchor had none.
    const QString space
        = (next.isNull() ? last : next).parentNode().toElement().attribute(QStringLiteral("xmlns"));
    if (!space.isEmpty())
        anchor.setAttribute(QStringLiteral("xmlns"), space);
    if (!last.isNull())
        append(anchor, QStringLiteral("Last"), FindNodeText(last, {}));
    if (!next.isNull())
        append(anchor, QStringLiteral("Next"), FindNodeText(next, {}));
}

int SyncMessages::AddMap()
{
    // With no entries nothing is written and 0 comes back, so the caller can tell whether a Map
    // went.
    if (m_session.mapEntries.isEmpty())
        return 0;
    QDomElement map = addCommand(QStringLiteral("Map"));
    appendLocUri(map, QStringLiteral("Target"), m_session.databaseName);
    appendLocUri(map, QStringLiteral("Source"), m_session.databaseName);
    // Each MapItem pairs a server item id (Target) with our local id (Source).
    for (const auto &[serverId, localId] : std::as_const(m_session.mapEntries)) {
        QDomElement item = append(map, QStringLiteral("MapItem"));
        appendLocUri(item, QStringLiteral("Target"), serverId);
        appendLocUri(item, QStringLiteral("Source"), localId);
    }
    return static_cast<int>(m_session.mapEntries.size());
}

QByteArray SyncMessages::OutgoingText() const
{
    if (m_outgoing.isNull())
        return {};
    // A deep copy, so the Final added for measuring does not stay in the message that
    // ExchangeMessage sends. A message not yet begun, or already sent, gives empty bytes.
    QDomDocument copy = m_outgoing.cloneNode(true).toDocument();
    copy.documentElement()
        .firstChildElement(QStringLiteral("SyncBody"))
        .appendChild(copy.createElement(QStringLiteral("Final")));
    return SyncXmlWriter::MessageBody(copy);
}

std::optional<QString> SyncMessages::PostAddress() const
{
    const bool secure = m_session.port == 443;
    const QString host = withScheme(m_session.hostAddress.trimmed(), secure);
    const QString target = m_session.targetAddress.trimmed();
    // While targetAddress is still the host, or empty, the host itself is the address.
    if (target.isEmpty() || target == m_session.hostAddress.trimmed())
        return host;
    const QUrl base(host);
    const QUrl resolved = base.resolved(QUrl(withScheme(target, secure)));
    // Our credentials go with every message: never to a server other than the one entered.
    if (!resolved.isValid() || !sameOrigin(base, resolved))
        return std::nullopt;
    // FullyEncoded, so reserved characters go percent-encoded.
    return resolved.toString(QUrl::FullyEncoded);
}

QList<QDomElement> SyncMessages::ServerBodyCommands() const
{
    QList<QDomElement> commands;
    // Every element child of the answer's SyncBody in document order, Final included. Before any
    // answer the root is null and the list is empty.
    const QDomElement body = AnswerRoot().firstChildElement(QStringLiteral("SyncBody"));
    for (QDomElement command = body.firstChildElement(); !command.isNull();
         command = command.nextSiblingElement())
        commands << command;
    return commands;
}

void SyncMessages::readAnswerHeader()
{
    const QDomElement root = AnswerRoot();
    const QString header = QStringLiteral("SyncHdr");
    // MsgID feeds the MsgRef of our statuses and Target feeds the header status's TargetRef in the
    // next message.
    m_session.serverMsgID = FindNodeText(root, { header, QStringLiteral("MsgID") });
    m_session.serverTarget
        = FindNodeText(root, { header, QStringLiteral("Target"), QStringLiteral("LocURI") });
    const QString source = FindNodeText(root, { header, QStringLiteral("Source"), QStringLiteral("LocURI") });
    const qsizetype cut = source.indexOf(sessionSuffix);
    m_session.serverSource = cut >= 0 ? source.left(cut) : source;
    // toInt gives 0 for a missing or non-numeric value, which maxMsgSizeToAnnounce reads as no
    // limit.
    m_session.serverMaxMsgSize
        = FindNodeText(root, { header, QStringLiteral("Meta"), QStringLiteral("MaxMsgSize") }).toInt();
}

// Named by its cause, so that the user knows what to fix.
SyncReportLine SyncMessages::failureLine(const HttpConnection::Response &response) const
{
    using Failure = HttpConnection::Failure;
    // Transport failures with a cause of their own get their own line; the rest are judged by the
    // HTTP status.
    switch (response.failure) {
    case Failure::NameNotFound:
        return { QStringLiteral("Server not found: check the host address") };
    case Failure::Refused:
        return { QStringLiteral("Connection refused: no server answers at that address and port") };
    case Failure::Certificate:
        return { QStringLiteral(
            "The server's certificate is not valid (not trusted, expired or for another host)") };
    case Failure::TimedOut:
        return { QStringLiteral("The server gave no complete answer in time") };
    case Failure::TooLarge:
        return { QStringLiteral("The server's answer is too large") };
    case Failure::HttpStatus:
        break;
    case Failure::None:
    case Failure::Stopped:
    case Failure::Connection:
        // With no status, or a 2xx one, these count as a failed connection; any other status falls
        // through to the lines below.
        if (response.status == 0 || response.status / 100 == 2)
            return { QStringLiteral("Connection to server failed") };
        break;
    }
    const long status = response.status;
    // A 500 before the server accepted any message points at the credentials; once authenticated
    // it does not.
    if (status == 500) {
        return { m_session.isAuthenticated()
                ? QStringLiteral("Error from server")
                : QStringLiteral("Error from server (check user and password)") };
    }
    // Other statuses keep their number in the untranslated tail, e.g. " (HTTP 404)".
    return { QStringLiteral("Error from server"), QStringLiteral(" (HTTP %1)").arg(status) };
}

void SyncMessages::writeDeveloperCopy(const char *name, const QByteArray &bytes) const
{
    const QString folder = AppFolder::filePath(QString::fromLatin1(ContactStore::folderName));
    QDir().mkpath(folder);
    // QSaveFile replaces the file only on commit, so a failed open or short write leaves the
    // previous copy as it was.
    QSaveFile file(QDir(folder).filePath(QString::fromLatin1(name)));
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        file.commit();
}

bool SyncMessages::ExchangeMessage(bool final)
{
    // A cancel requested before sending stops here with no error set; nothing is posted.
    if (m_session.cancelRequested)
        return false;
    if (final)
        append(m_body, QStringLiteral("Final"));
    QByteArray body = SyncXmlWriter::MessageBody(m_outgoing);
    // The message and the last answer are cleared before sending. After a failure no stale answer
    // remains, and the next message must be begun afresh.
    m_outgoing = QDomDocument();
    m_body = QDomElement();
    m_answer = QDomDocument();

    const std::optional<QString> address = PostAddress();
    // A RespURI on another origin ends the session before anything is sent.
    if (!address) {
        m_session.setError({ QStringLiteral("Error from server") });
        return false;
    }
    if (developerMode()) {
        // The copy is for reading the protocol, not the password.
        QByteArray copy = body;
        if (m_session.sendCredentials)
            copy.replace(credentials(), "********");
        writeDeveloperCopy(sentCopyName, copy);
    }
    // The injected exchange, when set, takes the place of the HTTP transport.
    const HttpConnection::Response response
        = m_exchange ? m_exchange(*address, body) : m_transport.post(*address, body);
    if (developerMode())
        writeDeveloperCopy(receivedCopyName, response.body);

    if (!response.ok) {
        // A transfer the user stopped is a cancellation, not a failure.
        if (!(m_session.cancelRequested && response.status == 0))
            m_session.setError(failureLine(response));
        return false;
    }
    // A body of whitespace only counts as empty.
    if (response.body.trimmed().isEmpty()) {
        m_session.setError({ QStringLiteral("Empty answer from server") });
        return false;
    }
    std::optional<QDomDocument> answer = SyncAnswer::Parse(response.body);
    if (!answer) {
        m_session.setError({ QStringLiteral("Invalid answer from server") });
        return false;
    }
    m_answer = std::move(*answer);
    // The header is read only from an answer that parsed, so after a failure the session keeps the
    // values of the last good answer.
    readAnswerHeader();
    return true;
}
