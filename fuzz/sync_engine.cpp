#include "sync_engine.h"
#include "app_folder.h"
#include "change_store.h"
#include "contact_store.h"
#include "fuzz_support.h"
#include "sync_answer.h"
#include "sync_session.h"

#include <QUrl>
#include <algorithm>

// Two sessions in a row against a hostile server. The first byte chooses the local side; the
// rest, split at "\n@@@\n", are the server's answers in turn. A session ends where the server
// stops it or an answer fails (an empty one, for instance); the answers left go to a second
// session of the same program run, so what a server leaves in the stores meets the next session.
// Once the answers run out every POST fails, as with a server gone away.
//
// Whatever the server sends: each session ends; our messages stay well-formed, go only to the
// host entered and map server items only to ids of ours; what a session leaves in the change
// store and the contact tables is on disk.
namespace {

constexpr qsizetype maxReplies = 12;
constexpr int sessions = 2;
constexpr size_t maxInput = 256 * 1024;
const QString host = QStringLiteral("http://sync.example.test/sync");
const QString database = QStringLiteral("contacts");

enum Option : uint8_t {
    slowSyncChosen = 1, // for the first session
    earlierSession = 2, // anchors, and Ana and Rui known to the server as items 3 and 4
    groupLimited = 4,
    stopAtFirstChance = 8, // the user clicks Stop as soon as the session lets input through
};

// What a reader of the tables sees: every membership row with its contact, in a fixed order.
QStringList tableContents(const ContactStore &contacts)
{
    QStringList rows;
    for (const valoresDeTabelas &row : contacts.membershipCache()) {
        if (row.deleted)
            continue;
        const auto contact = contacts.contactCache().find(row.OrderPhotos);
        rows << (contact ? QStringList { contacts.membershipCache().groupOf(row), contact->UID, contact->Name, contact->PhoneMobile }
                         : QStringList { contacts.membershipCache().groupOf(row), QStringLiteral("(no contact)") })
                    .join(u'\x1f');
    }
    rows.sort();
    return rows;
}

void openStore(ContactStore &contacts)
{
    contacts.OpenContactTables();
    contacts.BuildMembershipCache();
    contacts.BuildContactCache();
    contacts.RefreshList();
}

void addEarlierSession(ChangeStore &store, const ContactStore &contacts, const QList<qint64> &known)
{
    store.StoreRecord(ChangeStore::anchorKind, host + database + QStringLiteral("NEXTrecebido="),
        QStringLiteral("20261214T120000Z"));
    store.StoreRecord(
        ChangeStore::anchorKind, host + database + QStringLiteral("NEXTenviado="), QStringLiteral("5"));
    store.StoreRecord(ChangeStore::lastSyncKind, host + QStringLiteral("+lastsync="),
        QStringLiteral("2026-12-14 12:00:00"));
    store.StoreRecord(ChangeStore::serverItemKind, host + QStringLiteral("+21"), QStringLiteral("3"));
    for (qsizetype i = 0; i < known.size(); ++i)
        store.StoreRecord(ChangeStore::localItemKind, ChangeStore::LocalItemKey(host, QString::number(3 + i)),
            contacts.contactCache().find(known[i])->UID);
}

// Every Map pairs a server item with an id from our counter, never with text the server chose.
bool mapsOnlyOurIds(const QDomDocument &message)
{
    const QDomElement body = message.documentElement().firstChildElement(QStringLiteral("SyncBody"));
    for (QDomElement map = body.firstChildElement(QStringLiteral("Map")); !map.isNull();
         map = map.nextSiblingElement(QStringLiteral("Map"))) {
        for (QDomElement item = map.firstChildElement(QStringLiteral("MapItem")); !item.isNull();
             item = item.nextSiblingElement(QStringLiteral("MapItem"))) {
            bool number = false;
            FindNodeText(item, { QStringLiteral("Source"), QStringLiteral("LocURI") }).toInt(&number);
            if (!number)
                return false;
        }
    }
    return true;
}

bool onHost(const QString &url)
{
    const QUrl entered(host);
    const QUrl used(url);
    return used.isValid() && used.scheme() == entered.scheme()
        && used.host().compare(entered.host(), Qt::CaseInsensitive) == 0 && used.port(80) == entered.port(80);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > maxInput)
        return 0;
    static const FuzzFolder folder;
    folder.clear();
    AppFolder::setPath(folder.path(QString()));
    const uint8_t options = data[0];
    const QList<QByteArray> replies = FuzzMessages(FuzzBytes(data + 1, size - 1), maxReplies);

    const QString storePath = folder.path(QString::fromLatin1(ChangeStore::fileName));
    QStringList before;
    {
        ContactStore contacts;
        openStore(contacts);
        const QList<qint64> known { *contacts.AppendContact(
                                        { "Ana", "913000000", "351", "Portugal" }, database),
            *contacts.AppendContact({ "Rui", "961", {}, {} }, database) };
        contacts.AppendContact({ "Zé", "+30 694", {}, {} }, QStringLiteral("friends"));

        ChangeStore store(storePath);
        if (options & earlierSession)
            addEarlierSession(store, contacts, known);

        SyncSession session;
        session.hostAddress = host;
        session.userName = QStringLiteral("ana");
        session.password = QStringLiteral("secret");
        session.deviceNumber = QStringLiteral("12345678");
        session.groupLimited = options & groupLimited;

        SyncEngine engine(session, store, contacts);
        if (options & stopAtFirstChance)
            engine.hooks().letInputThrough = [&engine] { engine.requestCancel(); };
        qsizetype next = 0;
        engine.messages().setExchange([&](const QString &url, const QByteArray &body) {
            FUZZ_CHECK(onHost(url));
            const std::optional<QDomDocument> message = SyncAnswer::Parse(body);
            FUZZ_CHECK(message.has_value());
            FUZZ_CHECK(mapsOnlyOurIds(*message));
            HttpConnection::Response response;
            if (next < replies.size()) {
                response.ok = true;
                response.status = 200;
                response.body = replies[next++];
            } else {
                response.status = 500;
            }
            return response;
        });
        for (int run = 0; run < sessions && next < replies.size(); ++run) {
            // The window sets the entered database before each session; a server may change it.
            session.databaseName = database;
            engine.RunSyncSession(run == 0 && (options & slowSyncChosen));
            FUZZ_CHECK(!engine.syncRunning());
            FUZZ_CHECK(!store.changed());
            FUZZ_CHECK(ChangeStore(storePath).records() == store.records());
        }
        before = tableContents(contacts);
    }

    ContactStore reopened;
    openStore(reopened);
    FUZZ_CHECK(tableContents(reopened) == before);
    return 0;
}
