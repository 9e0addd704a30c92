/*
 * Serves the SyncML 1.1 address-book exchange of the demo service. handle parses and screens a
 * message, checks the login on the first message of a session, and runs everything else under one
 * mutex. Each command is answered in an Outgoing reply, whose CmdIDs count up through that reply.
 * Client changes go straight into the user's SyncMLCardStore. Once the client's package is final,
 * the server's own changes are queued and sent in pieces that fit the client's message size, and
 * finish then records what the device holds. Sessions live in m_sessions by a random id, which the
 * reply carries in RespURI.
 */
#include "syncml_demo_server.h"

#include "account_store.h"
#include "device_card_merge.h"
#include "device_card_properties.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDomDocument>
#include <QRandomGenerator>
#include <QXmlStreamWriter>
#include <algorithm>
#include <optional>

namespace {
// The metinf namespace is declared on each Type, Anchor and MaxMsgSize element that the replies
// write.
const QString metinf = QStringLiteral("syncml:metinf");

QDomElement child(const QDomElement &element, const QString &name)
{
    // A null element gives a null child, so textAt can walk a path without checking each step.
    return element.isNull() ? QDomElement() : element.firstChildElement(name);
}

// The trimmed text at a path of first children, empty when a step is missing.
QString textAt(const QDomElement &element, std::initializer_list<const char *> path)
{
    QDomElement node = element;
    for (const char *name : path)
        node = child(node, QLatin1String(name));
    // For example, textAt(header, {"Cred", "Data"}) gives the trimmed text of SyncHdr/Cred/Data,
    // or empty if either step is missing.
    return node.isNull() ? QString() : node.text().trimmed();
}

// A card as vCard writes it, lines ending in CR LF: the XML it came in turned them into LF.
QString withCrLf(const QString &card)
{
    QString text = card;
    // Every CR LF and lone CR first becomes LF. The final line end is added because textAt's
    // trimming removed it.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    // For example, "BEGIN:VCARD\nEND:VCARD" becomes "BEGIN:VCARD\r\nEND:VCARD\r\n".
    return text.replace(u'\n', QLatin1String("\r\n")) + QLatin1String("\r\n");
}

// Written as text with its CRs as character references: a parser turns a raw CR LF, even in
// CDATA, into LF, and the card would reach the client with other line ends than it has.
void writeCard(QXmlStreamWriter &writer, const QString &card)
{
    // For example, "A\r\nB" splits into "A" and "\nB", which are written as A, then &#13;, then
    // the LF and B.
    const QStringList pieces = card.split(u'\r');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            writer.writeEntityReference(QStringLiteral("#13"));
        writer.writeCharacters(pieces[i]);
    }
}

// Which of our commands a queued server change becomes.
enum class ChangeKind { Add, Replace, Delete };

// clientId is empty for an Add, because the device has no id for that card yet.
struct ServerChange {
    ChangeKind kind;
    QString serverId;
    QString clientId;
};
} // namespace

// State kept between the HTTP requests of one sync session, under the server's lock.
struct SyncMLDemoServer::Session {
    QString id;
    QString user;
    // This is the store's device key, clientDeviceUri plus "/" plus the database, so one phone's
    // different databases keep separate anchors.
    QString device; // the client's device id and database, which anchors are kept by
    QString clientDeviceUri;
    QString database;
    // From this session's DevInf; it comes before the Alert that names the device it belongs to.
    std::optional<QStringList> cardProperties;
    // The default applies until the client's header gives a MaxMsgSize.
    int clientMaxMsgSize = 20000;
    int serverMsgId = 0;
    // True for a slow sync: the client's items are paired by name and every server card is sent.
    bool slow = false;
    QString clientNextAnchor;
    QString serverLastAnchor;
    QString serverNextAnchor;
    bool clientSyncSeen = false;
    // Set once when the server's changes are listed, so they are never queued twice in a session.
    bool serverChangesQueued = false;
    bool finished = false; // the server's changes are all sent; only statuses and Maps follow
    QMultiHash<QString, QString> unpairedByName; // lower-case formatted name -> server id
    // The name index is built on the first slow-sync item and then only shrinks.
    bool unpairedIndexed = false;
    QList<ServerChange> pending;
    // Applied to the device only in finish, once everything has been sent.
    QHash<QString, qint64> sentRevisions; // server id -> revision sent in this session
    QStringList sentDeletions;
    // Server ids of the cards the client added, replaced or deleted in this session. They are
    // never sent back, and in a slow sync they are the only pairings kept.
    QSet<QString> changedByClient;
    QDateTime lastUse;
    quint64 useOrder = 0; // orders uses within the same millisecond
};

// The reply being built: commands numbered in order.
struct SyncMLDemoServer::Outgoing {
    // The commands are written without a root element. handleLocked wraps them in SyncBody.
    QByteArray commands;
    QXmlStreamWriter writer { &commands };
    int commandNumber = 0;
    QString clientMsgId;

    // The commands as text, with the last element closed.
    QByteArray finished()
    {
        // Closes whatever element is still open, such as a Sync that a caller left open.
        writer.writeEndDocument();
        return commands;
    }
    void beginCommand(const char *name)
    {
        writer.writeStartElement(QLatin1String(name));
        // Each command's CmdID is the next number in this reply.
        writer.writeTextElement(QStringLiteral("CmdID"), QString::number(++commandNumber));
    }
    // Leaves the Status element open so that the caller can add an Item. The caller must close it.
    void status(const QString &cmdRef, const QString &cmd, const QString &targetRef, const QString &sourceRef,
        const QString &code)
    {
        beginCommand("Status");
        writer.writeTextElement(QStringLiteral("MsgRef"), clientMsgId);
        writer.writeTextElement(QStringLiteral("CmdRef"), cmdRef);
        writer.writeTextElement(QStringLiteral("Cmd"), cmd);
        if (!targetRef.isEmpty())
            writer.writeTextElement(QStringLiteral("TargetRef"), targetRef);
        if (!sourceRef.isEmpty())
            writer.writeTextElement(QStringLiteral("SourceRef"), sourceRef);
        writer.writeTextElement(QStringLiteral("Data"), code);
    }
    void statusFor(const QDomElement &command, const QString &code)
    {
        // The references come from the command's first Item, and empty ones are left out.
        status(textAt(command, { "CmdID" }), command.tagName(),
            textAt(command, { "Item", "Target", "LocURI" }), textAt(command, { "Item", "Source", "LocURI" }),
            code);
        writer.writeEndElement();
    }
    void metaType(const char *type)
    {
        writer.writeStartElement(QStringLiteral("Meta"));
        writer.writeStartElement(QStringLiteral("Type"));
        writer.writeDefaultNamespace(metinf);
        writer.writeCharacters(QLatin1String(type));
        writer.writeEndElement();
        writer.writeEndElement();
    }
    void locUri(const char *element, const QString &uri)
    {
        writer.writeStartElement(QLatin1String(element));
        writer.writeTextElement(QStringLiteral("LocURI"), uri);
        writer.writeEndElement();
    }
};

// Holds a reference to accounts, so the AccountStore must outlive the server.
SyncMLDemoServer::SyncMLDemoServer(QString dataFolder, const AccountStore &accounts, QString baseUrl)
    : m_folder(std::move(dataFolder))
    , m_accounts(accounts)
    , m_baseUrl(std::move(baseUrl))
{
}

SyncMLDemoServer::~SyncMLDemoServer() = default;

SyncMLDemoServer::Reply SyncMLDemoServer::handle(const QByteArray &body, const QString &sessionId)
{
    // Any std::exception thrown while handling becomes an HTTP 500 reply instead of leaving this
    // function.
    try {
        // Documents with a type declaration could define entities; a SyncML message never needs one.
        QDomDocument document;
        // The size and declaration checks run on the raw bytes before parsing. A body containing
        // either string anywhere, even inside a card, is refused.
        if (body.size() > maxBodyBytes || body.contains("<!DOCTYPE") || body.contains("<!ENTITY")
            || !document.setContent(body))
            return { 400, "Not a SyncML message\n", "text/plain" };
        // The password check takes long: it runs before the lock every session shares.
        const Login login = sessionId.isEmpty() ? checkLogin(document) : Login {};
        // The lock is taken only after the password check, as the comment above explains.
        std::lock_guard lock(m_lock);
        return handleLocked(document, sessionId, login);
    } catch (const std::exception &) {
        return { 500, "Internal error\n", "text/plain" };
    }
}

SyncMLDemoServer::Login SyncMLDemoServer::checkLogin(const QDomDocument &document) const
{
    const QDomElement header = child(document.documentElement(), QStringLiteral("SyncHdr"));
    const QString type = textAt(header, { "Cred", "Meta", "Type" });
    const QString data = textAt(header, { "Cred", "Data" });
    // No credentials at all gives status 407.
    if (data.isEmpty())
        return { 407, {} };
    // Cred Data is base64 of "user:password", split at the first colon, so a password may itself
    // contain colons.
    const QByteArray pair = QByteArray::fromBase64(data.toLatin1());
    const qsizetype colon = pair.indexOf(':');
    const QString user = QString::fromUtf8(pair.left(colon));
    const QString password = QString::fromUtf8(pair.mid(colon + 1));
    // A non-basic type, a missing colon or an empty user name gives 401 without calling verify.
    if ((!type.isEmpty() && type != QLatin1String("syncml:auth-basic")) || colon < 1
        || !m_accounts.verify(user, password))
        return { 401, {} };
    // The user name is lower-cased, so sessions and stores do not depend on its case. verify still
    // receives the name as it was typed.
    return { 212, user.toLower() };
}

SyncMLDemoServer::Reply SyncMLDemoServer::handleLocked(
    const QDomDocument &document, const QString &sessionId, const Login &login)
{
    // Idle sessions are dropped before the lookup, so an expired id gets the 404 below.
    dropIdleSessions();
    const QDomElement root = document.documentElement();
    const QDomElement headerIn = child(root, QStringLiteral("SyncHdr"));
    const QDomElement syncBody = child(root, QStringLiteral("SyncBody"));
    // A well-formed document that lacks the SyncML root, SyncHdr or SyncBody gets the same 400 as
    // unparseable input.
    if (root.tagName() != QLatin1String("SyncML") || headerIn.isNull() || syncBody.isNull())
        return { 400, "Not a SyncML message\n", "text/plain" };

    Outgoing out;
    out.clientMsgId = textAt(headerIn, { "MsgID" });
    Session *session = nullptr;
    int headerStatus = 200;
    if (sessionId.isEmpty()) {
        // Returns null with the login's status when the login fails or the server is full. The
        // reply then holds only the header status and Final.
        session = startSession(headerIn, login, headerStatus);
    } else {
        const auto found = m_sessions.constFind(sessionId);
        if (found == m_sessions.cend())
            return { 404, "No such session\n", "text/plain" };
        session = found->get();
    }

    const QString device = textAt(headerIn, { "Source", "LocURI" });
    // The header's status always comes first, with CmdRef 0. Its code is 200 for a running session
    // and the login's outcome for a new one.
    out.status(QStringLiteral("0"), QStringLiteral("SyncHdr"), textAt(headerIn, { "Target", "LocURI" }),
        device, QString::number(headerStatus));
    out.writer.writeEndElement();

    bool final = true;
    if (session) {
        session->lastUse = QDateTime::currentDateTimeUtc();
        session->useOrder = ++m_uses;
        const int maxMsgSize = textAt(headerIn, { "Meta", "MaxMsgSize" }).toInt();
        // The client's message size is clamped to between 4000 and ourMaxMsgSize. A client asking
        // for 1000 gets 4000.
        if (maxMsgSize > 0)
            session->clientMaxMsgSize = std::clamp(maxMsgSize, 4000, ourMaxMsgSize);
        const QDomNodeList commands = syncBody.childNodes();
        // The session's use time is already updated when an oversized message is refused.
        if (commands.size() > maxCommands)
            return { 413, "Too many commands\n", "text/plain" };
        for (int i = 0; i < commands.size(); ++i) {
            if (commands.at(i).isElement())
                handleCommand(*session, commands.at(i).toElement(), out);
        }
        const bool clientFinal = !child(syncBody, QStringLiteral("Final")).isNull();
        // The server's changes are listed only after the client's whole Sync package has arrived,
        // so every client change is already in the store and in changedByClient.
        if (session->clientSyncSeen && clientFinal && !session->serverChangesQueued)
            queueServerChanges(*session);
        // Once finished, a message gets only statuses and Final. While the client's package is
        // still arriving, Final is left out so that the client keeps sending.
        if (session->serverChangesQueued && !session->finished)
            writeServerChanges(*session, out, final);
        else if (session->clientSyncSeen && !clientFinal)
            final = false; // the client's package goes on
    }
    if (final)
        out.writer.writeEmptyElement(QStringLiteral("Final"));

    // The header is written in a buffer of its own and placed in front of the commands.
    QByteArray header;
    QXmlStreamWriter writer(&header);
    writer.writeStartElement(QStringLiteral("SyncHdr"));
    writer.writeTextElement(QStringLiteral("VerDTD"), QStringLiteral("1.1"));
    writer.writeTextElement(QStringLiteral("VerProto"), QStringLiteral("SyncML/1.1"));
    // The client's SessionID is echoed back.
    writer.writeTextElement(QStringLiteral("SessionID"), textAt(headerIn, { "SessionID" }));
    // Without a session the MsgID is always 1. Otherwise it counts this session's replies from 1.
    writer.writeTextElement(QStringLiteral("MsgID"), QString::number(session ? ++session->serverMsgId : 1));
    writer.writeStartElement(QStringLiteral("Target"));
    writer.writeTextElement(QStringLiteral("LocURI"), device);
    writer.writeEndElement();
    writer.writeStartElement(QStringLiteral("Source"));
    writer.writeTextElement(QStringLiteral("LocURI"), m_baseUrl);
    writer.writeEndElement();
    if (session)
        writer.writeTextElement(
            QStringLiteral("RespURI"), m_baseUrl + QStringLiteral("?sessionid=") + session->id);
    writer.writeStartElement(QStringLiteral("Meta"));
    writer.writeStartElement(QStringLiteral("MaxMsgSize"));
    writer.writeDefaultNamespace(metinf);
    writer.writeCharacters(QString::number(ourMaxMsgSize));
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndElement();
    // The reply is assembled by hand so that the SyncML root carries the SYNCML1.1 default
    // namespace and encloses both buffers.
    const QByteArray reply
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SyncML xmlns=\"SYNCML:SYNCML1.1\">" + header
        + "<SyncBody>" + out.finished() + "</SyncBody></SyncML>\r\n";
    return { 200, reply };
}

SyncMLDemoServer::Session *SyncMLDemoServer::startSession(
    const QDomElement &header, const Login &login, int &headerStatus)
{
    // 212 is the only status checkLogin gives on success, so any other status ends here with no
    // session.
    if (login.status != 212) {
        headerStatus = login.status;
        return nullptr;
    }
    const QString device = textAt(header, { "Source", "LocURI" });
    // This runs before the cap check, so a device that reconnects frees its own old slot first.
    endOlderSessions(login.user, device);
    if (m_sessions.size() >= maxSessions) {
        // With the server at maxSessions, the header gets 503 and no session is made.
        headerStatus = 503;
        return nullptr;
    }
    auto session = std::make_shared<Session>();
    // The random 64-bit value is shifted right by one bit to fit 63 bits. A new one is drawn while
    // the id is already in use.
    do
        session->id = QString::number(QRandomGenerator::system()->generate64() >> 1);
    while (m_sessions.contains(session->id));
    session->user = login.user;
    session->clientDeviceUri = device;
    session->lastUse = QDateTime::currentDateTimeUtc();
    session->useOrder = ++m_uses;
    // A new session's header status is 212, whatever the login said.
    headerStatus = 212;
    m_sessions.insert(session->id, session);
    return session.get();
}

void SyncMLDemoServer::handleCommand(Session &session, const QDomElement &command, Outgoing &out)
{
    const QString name = command.tagName();
    // Final and the client's Status commands need no answer.
    if (name == QLatin1String("Final") || name == QLatin1String("Status"))
        return;
    if (name == QLatin1String("Alert"))
        return handleAlert(session, command, out);
    if (name == QLatin1String("Sync"))
        return handleSync(session, command, out);
    if (name == QLatin1String("Map"))
        return handleMap(session, command, out);
    // Every other command, known or not, is answered 200 before Put and Get are looked at.
    out.statusFor(command, QStringLiteral("200"));
    if (name == QLatin1String("Put"))
        handlePut(session, command);
    // Only a Get for ./devinf11 gets Results, carrying a minimal server DevInf. Any other Get gets
    // just the 200.
    if (name == QLatin1String("Get")
        && textAt(command, { "Item", "Target", "LocURI" }) == QLatin1String("./devinf11")) {
        out.beginCommand("Results");
        out.writer.writeTextElement(QStringLiteral("MsgRef"), out.clientMsgId);
        out.writer.writeTextElement(QStringLiteral("CmdRef"), textAt(command, { "CmdID" }));
        out.metaType("application/vnd.syncml-devinf+xml");
        out.writer.writeStartElement(QStringLiteral("Item"));
        out.locUri("Source", QStringLiteral("./devinf11"));
        out.writer.writeStartElement(QStringLiteral("Data"));
        out.writer.writeStartElement(QStringLiteral("DevInf"));
        out.writer.writeDefaultNamespace(QStringLiteral("syncml:devinf"));
        out.writer.writeTextElement(QStringLiteral("VerDTD"), QStringLiteral("1.1"));
        out.writer.writeTextElement(QStringLiteral("DevID"), QStringLiteral("sendalix-demo-service"));
        out.writer.writeTextElement(QStringLiteral("DevTyp"), QStringLiteral("server"));
        out.writer.writeEndElement();
        out.writer.writeEndElement();
        out.writer.writeEndElement();
        out.writer.writeEndElement();
    }
}

void SyncMLDemoServer::handleAlert(Session &session, const QDomElement &alert, Outgoing &out)
{
    const QString code = textAt(alert, { "Data" });
    // Code 222 asks only for the next message, so it changes no session state.
    if (code == QLatin1String("222")) { // next message, please
        out.statusFor(alert, QStringLiteral("200"));
        return;
    }
    session.database = textAt(alert, { "Item", "Target", "LocURI" });
    // The anchors and the device's state are kept under this key.
    session.device = session.clientDeviceUri + QLatin1Char('/') + session.database;
    session.clientNextAnchor = textAt(alert, { "Item", "Meta", "Anchor", "Next" });
    const QString clientLast = textAt(alert, { "Item", "Meta", "Anchor", "Last" });
    SyncMLCardStore &store = storeOf(session.user);
    const bool twoWayAsked = code == QLatin1String("200");
    // A two-way sync is allowed only when the store knows the device and its stored anchor equals
    // the client's non-empty Last. knowsDevice comes first so that an unknown device is not
    // created by this test.
    const bool anchorsAgree = store.knowsDevice(session.device) && !clientLast.isEmpty()
        && store.device(session.device).anchor == clientLast;
    // Only 200 and 201 are accepted. Any other code gets 406, and the database and anchors set
    // above stay in the session.
    if (!twoWayAsked && code != QLatin1String("201")) {
        out.statusFor(alert, QStringLiteral("406"));
        return;
    }
    // For example, a stored anchor "17" and Last "17" with code 200 give a two-way sync. Code 201,
    // or any mismatch, gives a slow sync.
    session.slow = !twoWayAsked || !anchorsAgree;
    // A DevInf sent by Put earlier in this message is saved now that the device is named.
    keepCardProperties(session);
    out.status(textAt(alert, { "CmdID" }), QStringLiteral("Alert"), session.database,
        textAt(alert, { "Item", "Source", "LocURI" }),
        twoWayAsked && !anchorsAgree ? QStringLiteral("508") : QStringLiteral("200"));
    out.writer.writeStartElement(QStringLiteral("Item"));
    out.writer.writeStartElement(QStringLiteral("Data"));
    out.writer.writeStartElement(QStringLiteral("Anchor"));
    out.writer.writeDefaultNamespace(metinf);
    // The status item echoes the client's Next anchor.
    out.writer.writeTextElement(QStringLiteral("Next"), session.clientNextAnchor);
    out.writer.writeEndElement();
    out.writer.writeEndElement();
    out.writer.writeEndElement();
    out.writer.writeEndElement(); // Status

    // The server's anchors come from the store's revision. Last is the current revision and Next
    // is one above it.
    session.serverLastAnchor = QString::number(store.revision());
    session.serverNextAnchor = QString::number(store.revision() + 1);
    out.beginCommand("Alert");
    // The server's Alert asks for 201 in a slow sync and for 200 otherwise.
    out.writer.writeTextElement(
        QStringLiteral("Data"), session.slow ? QStringLiteral("201") : QStringLiteral("200"));
    out.writer.writeStartElement(QStringLiteral("Item"));
    out.locUri("Target", session.database);
    out.locUri("Source", session.database);
    out.writer.writeStartElement(QStringLiteral("Meta"));
    out.writer.writeStartElement(QStringLiteral("Anchor"));
    out.writer.writeDefaultNamespace(metinf);
    out.writer.writeTextElement(QStringLiteral("Last"), session.serverLastAnchor);
    out.writer.writeTextElement(QStringLiteral("Next"), session.serverNextAnchor);
    out.writer.writeEndElement();
    out.writer.writeEndElement();
    out.writer.writeEndElement();
    out.writer.writeEndElement(); // Alert
}

void SyncMLDemoServer::handlePut(Session &session, const QDomElement &put)
{
    const QDomElement devInf
        = child(child(child(put, QStringLiteral("Item")), QStringLiteral("Data")), QStringLiteral("DevInf"));
    if (devInf.isNull())
        return;
    // The result is kept in the session because the Alert naming the device may come later.
    session.cardProperties = DeviceCardProperties(devInf);
    keepCardProperties(session);
}

// Kept with the device, as a device need not send its DevInf every session.
void SyncMLDemoServer::keepCardProperties(Session &session)
{
    // Nothing is stored until both the DevInf and the device name are known, whichever of the two
    // arrives first.
    if (session.cardProperties && !session.device.isEmpty())
        storeOf(session.user).device(session.device).cardProperties = *session.cardProperties;
}

void SyncMLDemoServer::handleSync(Session &session, const QDomElement &sync, Outgoing &out)
{
    // Marks the session so the server can reply with its own changes once the client's package is
    // final.
    session.clientSyncSeen = true;
    out.statusFor(sync, QStringLiteral("200"));
    bool changed = false;
    for (QDomElement command = sync.firstChildElement(); !command.isNull();
         command = command.nextSiblingElement()) {
        const QString name = command.tagName();
        // Only Add, Replace and Delete are applied. Other children get no status.
        if (name != QLatin1String("Add") && name != QLatin1String("Replace")
            && name != QLatin1String("Delete"))
            continue;
        QString serverId;
        const QString code = applyClientItem(session, command, serverId);
        // The server id is recorded even when the change failed with a status, as long as a card
        // was found or made, so that card is not sent back this session.
        if (!serverId.isEmpty())
            session.changedByClient.insert(serverId);
        changed = true;
        out.statusFor(command, code);
    }
    // The store is saved once per Sync that held any change.
    if (changed)
        storeOf(session.user).save();
}

// Applies one client change and gives its status code.
QString SyncMLDemoServer::applyClientItem(Session &session, const QDomElement &command, QString &serverId)
{
    SyncMLCardStore &store = storeOf(session.user);
    // Getting the device creates it if unknown, which may evict another device at maxDevices.
    SyncMLCardStore::Device &device = store.device(session.device);
    if (command.tagName() == QLatin1String("Delete")) {
        // The Target is used first, because that is where the server's id for the card goes. The
        // Source is the fallback.
        QString clientId = textAt(command, { "Item", "Target", "LocURI" });
        if (clientId.isEmpty())
            clientId = textAt(command, { "Item", "Source", "LocURI" });
        serverId = store.serverIdFor(session.device, clientId);
        // An unknown or already removed card gets 211 and changes nothing.
        if (serverId.isEmpty() || !store.remove(serverId))
            return QStringLiteral("211");
        device.clientIdOf.remove(serverId);
        device.revisionSeen.remove(serverId);
        return QStringLiteral("200");
    }
    const QString clientId = textAt(command, { "Item", "Source", "LocURI" });
    const QString data = textAt(command, { "Item", "Data" });
    // Add and Replace both need the client's id and the card data, otherwise 400.
    if (clientId.isEmpty() || data.isEmpty())
        return QStringLiteral("400");
    const QString card = withCrLf(data);
    // A slow sync pairs the card by formatted name. Otherwise the client's own id for it is looked
    // up. Either way Add and Replace are treated alike: an existing card is updated and a new one
    // is added.
    serverId = session.slow ? takeUnpairedCardNamed(session, CardFormattedName(card))
                            : store.serverIdFor(session.device, clientId);
    if (!serverId.isEmpty()) {
        // A device that lists the properties it holds has its card merged into ours. Otherwise its
        // card replaces ours whole.
        const QString merged = device.cardProperties.isEmpty()
            ? card
            : MergeDeviceCard(store.cards().value(serverId).text, card, device.cardProperties);
        // Only an oversized merged card fails the replace here, giving 413.
        if (!store.replace(serverId, merged))
            return QStringLiteral("413");
        device.clientIdOf.insert(serverId, clientId);
        return QStringLiteral("200");
    }
    const std::optional<QString> added = store.add(card);
    // A full store or an oversized card gives 420.
    if (!added)
        return QStringLiteral("420");
    serverId = *added;
    device.clientIdOf.insert(serverId, clientId);
    // 201 reports a card new to the server. The client's id for it is already recorded, so no Map
    // is needed for it.
    return QStringLiteral("201");
}

// In a slow sync the client sends everything it holds: a card the server has under the same name
// and that no other item of this session took is the same contact, not a new one.
QString SyncMLDemoServer::takeUnpairedCardNamed(Session &session, const QString &formattedName)
{
    SyncMLCardStore &store = storeOf(session.user);
    // Built once per session from the cards not yet changed by the client. Cards the client adds
    // later in the session stay out of it.
    if (!session.unpairedIndexed) {
        session.unpairedIndexed = true;
        for (auto it = store.cards().cbegin(); it != store.cards().cend(); ++it) {
            if (!session.changedByClient.contains(it.key()))
                session.unpairedByName.insert(CardFormattedName(it->text).toLower(), it.key());
        }
    }
    const QString key = formattedName.toLower();
    // A card without a formatted name never pairs.
    if (key.isEmpty() || !session.unpairedByName.contains(key))
        return {};
    // Taking the id removes it from the index, so two client cards with the same name pair with
    // two different server cards, or one pairs and the other is added.
    return session.unpairedByName.take(key);
}

void SyncMLDemoServer::handleMap(Session &session, const QDomElement &map, Outgoing &out)
{
    SyncMLCardStore &store = storeOf(session.user);
    SyncMLCardStore::Device &device = store.device(session.device);
    for (QDomElement item = map.firstChildElement(QStringLiteral("MapItem")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("MapItem"))) {
        const QString serverId = textAt(item, { "Target", "LocURI" });
        const QString clientId = textAt(item, { "Source", "LocURI" });
        // Map items for unknown server ids, or with an empty client id, are ignored. The Map is
        // still answered 200.
        if (store.cards().contains(serverId) && !clientId.isEmpty())
            device.clientIdOf.insert(serverId, clientId);
    }
    out.status(textAt(map, { "CmdID" }), QStringLiteral("Map"), textAt(map, { "Target", "LocURI" }),
        textAt(map, { "Source", "LocURI" }), QStringLiteral("200"));
    out.writer.writeEndElement();
    // Saved at once, because the Map may come after finish has already saved.
    store.save();
}

// What the client does not have yet: everything in a slow sync, otherwise what changed since the
// device last synchronised; never what the client itself sent in this session.
void SyncMLDemoServer::queueServerChanges(Session &session)
{
    session.serverChangesQueued = true;
    SyncMLCardStore &store = storeOf(session.user);
    SyncMLCardStore::Device &device = store.device(session.device);
    for (auto it = store.cards().cbegin(); it != store.cards().cend(); ++it) {
        // Cards the client itself sent in this session are never echoed back.
        if (session.changedByClient.contains(it.key()))
            continue;
        // A slow sync starts the pairing afresh, so the client's old ids are not used.
        const QString clientId = session.slow ? QString() : device.clientIdOf.value(it.key());
        // revisionSeen defaults to -1, so a card the device never held counts as unseen. For
        // example, seen 5 against revision 7 is sent as a Replace.
        const bool seen = device.revisionSeen.value(it.key(), -1) >= it->revision;
        // A two-way sync skips a card only when the device holds its current revision and has an
        // id for it. Any card without a client id goes as an Add.
        if (!session.slow && seen && !clientId.isEmpty())
            continue;
        session.pending.append(
            { clientId.isEmpty() ? ChangeKind::Add : ChangeKind::Replace, it.key(), clientId });
    }
    // A slow sync sends no deletions, because finish clears the device's revisionSeen and client
    // ids, keeping only what this session paired.
    if (session.slow)
        return;
    for (auto it = device.revisionSeen.cbegin(); it != device.revisionSeen.cend(); ++it) {
        // A card the device held that is gone from the store, and that the device has an id for,
        // becomes a Delete.
        if (!store.cards().contains(it.key()) && device.clientIdOf.contains(it.key()))
            session.pending.append({ ChangeKind::Delete, it.key(), device.clientIdOf.value(it.key()) });
    }
}

// One message's worth of the server's Sync; final once nothing is left.
void SyncMLDemoServer::writeServerChanges(Session &session, Outgoing &out, bool &final)
{
    // 3000 bytes are left for the header and closing tags, and what is already written, such as
    // the statuses, counts against the rest. For example, 20000 - 3000 - 1500 leaves 15500.
    const qsizetype budget = session.clientMaxMsgSize - 3000 - out.commands.size();
    const SyncMLCardStore &store = storeOf(session.user);
    out.beginCommand("Sync");
    out.locUri("Target", session.database);
    out.locUri("Source", session.database);
    const qsizetype start = out.commands.size();
    int written = 0;
    while (!session.pending.isEmpty()) {
        const ServerChange change = session.pending.first();
        const auto card = store.cards().constFind(change.serverId);
        // In bytes as written: UTF-8, each CR as a five-byte reference.
        const qsizetype size = change.kind == ChangeKind::Delete || card == store.cards().cend()
            ? 200
            : card->text.toUtf8().size() + 4 * card->text.count(u'\r') + 300;
        // The first change is always written, so a card larger than the budget still goes out
        // alone in its own message.
        if (written > 0 && out.commands.size() - start + size > budget)
            break;
        session.pending.removeFirst();
        if (change.kind == ChangeKind::Delete) {
            out.beginCommand("Delete");
            out.writer.writeStartElement(QStringLiteral("Item"));
            out.locUri("Target", change.clientId);
            out.writer.writeEndElement();
            out.writer.writeEndElement();
            session.sentDeletions.append(change.serverId);
        } else if (card != store.cards().cend()) {
            out.beginCommand(change.kind == ChangeKind::Add ? "Add" : "Replace");
            out.metaType("text/x-vcard");
            out.writer.writeStartElement(QStringLiteral("Item"));
            // An Add names our id as Source, which the client's Map later pairs with its own id. A
            // Replace names the client's id as Target.
            if (change.kind == ChangeKind::Add)
                out.locUri("Source", change.serverId);
            else
                out.locUri("Target", change.clientId);
            out.writer.writeStartElement(QStringLiteral("Data"));
            writeCard(out.writer, card->text);
            out.writer.writeEndElement();
            out.writer.writeEndElement();
            out.writer.writeEndElement();
            session.sentRevisions.insert(change.serverId, card->revision);
        }
        ++written;
    }
    out.writer.writeEndElement(); // Sync
    // Final is sent only once the queue is empty. Until then the client keeps asking for more, for
    // example with Alert 222.
    final = session.pending.isEmpty();
    if (final)
        finish(session);
}

// The server has sent its last change: from now on the device is taken to hold what was sent.
void SyncMLDemoServer::finish(Session &session)
{
    session.finished = true;
    SyncMLCardStore &store = storeOf(session.user);
    SyncMLCardStore::Device &device = store.device(session.device);
    // A slow sync forgets what the device held before and keeps client ids only for the cards it
    // paired in this session.
    if (session.slow) {
        // Only what this session paired stands; the Map brings the ids of the cards sent now.
        device.revisionSeen.clear();
        QHash<QString, QString> paired;
        for (const QString &id : std::as_const(session.changedByClient))
            paired.insert(id, device.clientIdOf.value(id));
        device.clientIdOf = paired;
    }
    // Cards the client sent are recorded at their revision after this session's merge, so a
    // two-way sync does not send them back.
    for (const QString &id : std::as_const(session.changedByClient)) {
        if (store.cards().contains(id))
            device.revisionSeen.insert(id, store.cards().value(id).revision);
    }
    for (auto it = session.sentRevisions.cbegin(); it != session.sentRevisions.cend(); ++it)
        device.revisionSeen.insert(it.key(), it.value());
    // A sent deletion removes all trace of the card from the device.
    for (const QString &id : std::as_const(session.sentDeletions)) {
        device.revisionSeen.remove(id);
        device.clientIdOf.remove(id);
    }
    // The device's anchor becomes the client's Next anchor, so its next session can give it as
    // Last and sync two-way.
    device.anchor = session.clientNextAnchor;
    // finish runs when the last change is written, before the client's statuses or Map arrive.
    store.save();
}

SyncMLCardStore &SyncMLDemoServer::storeOf(const QString &user)
{
    auto found = m_stores.find(user);
    if (found == m_stores.end()) {
        const QString folder = m_folder + QStringLiteral("/syncml");
        QDir().mkpath(folder);
        // The file name is derived from the name, never the name itself, so no name reaches a path.
        const QString file = QString::fromLatin1(
            QCryptographicHash::hash(user.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
        auto store
            = std::make_shared<SyncMLCardStore>(folder + QLatin1Char('/') + file + QStringLiteral(".json"));
        // load's result is not checked, so an unreadable file leaves the store empty.
        store->load();
        found = m_stores.insert(user, store);
    }
    return **found;
}

// One account cannot fill the server: a device's new session ends its last one, and a user at
// the cap loses their least recently used session.
void SyncMLDemoServer::endOlderSessions(const QString &user, const QString &device)
{
    QList<std::shared_ptr<Session>> ofUser;
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        // A new session from the same user and device ends that device's old session outright.
        if ((*it)->user == user && (*it)->clientDeviceUri == device) {
            it = m_sessions.erase(it);
            continue;
        }
        if ((*it)->user == user)
            ofUser << *it;
        ++it;
    }
    // The user's remaining sessions are sorted oldest first by useOrder, which stays strictly
    // ordered even within one clock tick.
    std::sort(ofUser.begin(), ofUser.end(), [](const auto &a, const auto &b) { return a->useOrder < b->useOrder; });
    // Sessions are removed until maxSessionsPerUser - 1 remain, leaving room for the new one. For
    // example, with a cap of 4 and 5 remaining sessions, the two oldest go.
    for (qsizetype i = 0; i + maxSessionsPerUser <= ofUser.size(); ++i)
        m_sessions.remove(ofUser[i]->id);
}

void SyncMLDemoServer::dropIdleSessions()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        // A session unused for longer than sessionIdleSeconds is removed whatever its state, and a
        // later message naming it gets 404.
        if ((*it)->lastUse.secsTo(now) > sessionIdleSeconds)
            it = m_sessions.erase(it);
        else
            ++it;
    }
}
