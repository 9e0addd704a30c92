#include "account_store.h"
#include "device_card_properties.h"
#include "fuzz_support.h"
#include "syncml_card_store.h"
#include "syncml_demo_server.h"

#include <QDir>
#include <QDomDocument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <openssl/evp.h>

// A client's messages to the demo service's SyncML server, split at "\n@@@\n". A message with a
// Cred starts a new session; the others go to the session the last reply named. The user is "ana"
// with the password "secret".
//
// Whatever the client sends: every message gets a well-formed SyncML reply or a plain refusal,
// and what the server keeps on disk stays within its caps.
namespace {

constexpr qsizetype maxMessages = 12;
const QString baseUrl = QStringLiteral("https://127.0.0.1:8443");

// The account with a single hash round: the real count would make every login take milliseconds.
void writeAccount(const FuzzFolder &folder)
{
    const QByteArray salt = "fuzz-salt-16byte";
    QByteArray hash(32, '\0');
    PKCS5_PBKDF2_HMAC("secret", 6, reinterpret_cast<const unsigned char *>(salt.constData()),
        int(salt.size()), 1, EVP_sha256(), int(hash.size()), reinterpret_cast<unsigned char *>(hash.data()));
    const QJsonObject ana { { QStringLiteral("salt"), QString::fromLatin1(salt.toHex()) },
        { QStringLiteral("hash"), QString::fromLatin1(hash.toHex()) }, { QStringLiteral("iterations"), 1 },
        { QStringLiteral("domain"), QString() } };
    folder.write(QStringLiteral("accounts/accounts.json"),
        QJsonDocument(QJsonObject { { QStringLiteral("ana"), ana } }).toJson());
}

const AccountStore &accounts()
{
    static const FuzzFolder folder;
    static AccountStore store(folder.path(QStringLiteral("accounts")));
    static const bool loaded = [] {
        writeAccount(folder);
        return store.load();
    }();
    FUZZ_CHECK(loaded);
    return store;
}

// The session the reply names, checking the reply is a SyncML message or a refusal.
QString checkReply(const SyncMLDemoServer::Reply &reply)
{
    FUZZ_CHECK(reply.status == 200 || reply.status == 400 || reply.status == 404 || reply.status == 413);
    if (reply.status != 200) {
        FUZZ_CHECK(reply.contentType == "text/plain");
        return {};
    }
    FUZZ_CHECK(reply.contentType == "application/vnd.syncml+xml");
    QDomDocument document;
    FUZZ_CHECK(document.setContent(reply.body));
    const QDomElement root = document.documentElement();
    const QDomElement header = root.firstChildElement(QStringLiteral("SyncHdr"));
    FUZZ_CHECK(root.tagName() == QLatin1String("SyncML") && !header.isNull()
        && !root.firstChildElement(QStringLiteral("SyncBody")).isNull());
    return header.firstChildElement(QStringLiteral("RespURI"))
        .text()
        .section(QStringLiteral("?sessionid="), 1);
}

void checkStoreFile(const QString &path)
{
    const QByteArray bytes = ReadFileBytes(path);
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    FUZZ_CHECK(!root.isEmpty());
    const QJsonObject cards = root.value(QStringLiteral("cards")).toObject();
    FUZZ_CHECK(cards.size() <= SyncMLCardStore::maxCards);
    for (const QJsonValue &card : cards)
        FUZZ_CHECK(
            card.toObject().value(QStringLiteral("text")).toString().size() <= SyncMLCardStore::maxCardBytes);
    const QJsonObject devices = root.value(QStringLiteral("devices")).toObject();
    FUZZ_CHECK(devices.size() <= SyncMLCardStore::maxDevices);
    for (const QJsonValue &device : devices) {
        const QJsonArray properties = device.toObject().value(QStringLiteral("properties")).toArray();
        FUZZ_CHECK(properties.size() <= maxDeviceCardProperties);
        for (const QJsonValue &property : properties)
            FUZZ_CHECK(property.toString().size() <= maxCardPropertyNameLength);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const FuzzFolder folder;
    folder.clear();
    SyncMLDemoServer server(folder.path(QStringLiteral("data")), accounts(), baseUrl);
    QString session;
    for (const QByteArray &message : FuzzMessages(FuzzBytes(data, size), maxMessages)) {
        if (message.contains("<Cred>"))
            session.clear();
        const QString named = checkReply(server.handle(message, session));
        if (!named.isEmpty())
            session = named;
    }
    const QDir stores(folder.path(QStringLiteral("data/syncml")));
    for (const QString &name : stores.entryList(QDir::Files))
        checkStoreFile(stores.filePath(name));
    return 0;
}
