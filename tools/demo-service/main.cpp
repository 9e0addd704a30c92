// A local stand-in of the Sendalix service: HTTPS on 127.0.0.1 only, the form protocol, the
// account pages and the chat relay. Accounts come from an accounts file, the command line (tests)
// or registrations.
#include "account_file.h"
#include "demo_service.h"
#include "form_data.h"
#include "http_server.h"
#include "self_signed_certificate.h"
#include "syncml_demo_server.h"
#include "web_pages.h"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QUrlQuery>

#include <csignal>
#include <cstdio>
#include <thread>

namespace {

// Threads passed to HttpServer::run, the caller's own thread included.
constexpr int serverThreads = 4;
// Threads of the pool that handles SyncML messages.
constexpr int syncmlThreads = 2;

// Defaults used when an option is not given. pollWaitMs goes to DemoService and keepAliveMs to the
// server's keep-alive limit.
struct Options {
    int port = 8443;
    QString dataFolder = QStringLiteral("demo-service-data");
    QString accountsFile;
    QStringList accounts;
    int pollWaitMs = 25000;
    int keepAliveMs = 5000;
};

void usage()
{
    std::fprintf(stderr,
        "usage: sendalix-demo-service [--port N] [--data DIR] [--accounts FILE] "
        "[--account user:password]... [--poll-wait-ms N] [--keep-alive-ms N]\n"
        "  --accounts FILE  one user:password a line; the file must have mode 0600\n"
        "  --account        for tests only: the password shows in the process list\n");
}

bool parse(const QStringList &arguments, Options *options)
{
    // Every option takes a value, so a name at the end without one fails, as does an unknown name.
    // When an option repeats the last value wins, except --account, which adds another account.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &name = arguments[i];
        if (i + 1 >= arguments.size())
            return false;
        const QString value = arguments[++i];
        bool ok = true;
        if (name == u"--port")
            options->port = value.toInt(&ok);
        else if (name == u"--data")
            options->dataFolder = value;
        else if (name == u"--accounts")
            options->accountsFile = value;
        else if (name == u"--account")
            options->accounts << value;
        else if (name == u"--poll-wait-ms")
            options->pollWaitMs = value.toInt(&ok);
        else if (name == u"--keep-alive-ms")
            options->keepAliveMs = value.toInt(&ok);
        else
            return false;
        // Ranges are checked after every pair, including options not given this time. Port 0
        // passes and lets listen pick a free port.
        if (!ok || options->port < 0 || options->port > 65535 || options->pollWaitMs < 0
            || options->pollWaitMs > 600000 || options->keepAliveMs < 1 || options->keepAliveMs > 600000)
            return false;
    }
    return true;
}

// File entries come first, then those from the command line. All are parsed before any is stored,
// so a bad entry stores nothing, though a failing set leaves the entries before it stored.
bool addAccounts(const Options &options, AccountStore &store)
{
    QList<AccountFile::Entry> entries;
    if (!options.accountsFile.isEmpty()) {
        QString error;
        const auto read = AccountFile::read(options.accountsFile, &error);
        if (!read) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
        entries = *read;
    }
    for (const QString &account : options.accounts) {
        const auto entry = AccountFile::parse(account);
        if (!entry) {
            std::fprintf(stderr, "bad account (expected user:password)\n");
            return false;
        }
        entries << *entry;
    }
    for (const AccountFile::Entry &entry : std::as_const(entries)) {
        if (!store.set(entry.user, entry.password)) {
            std::fprintf(stderr, "cannot store the accounts\n");
            return false;
        }
    }
    return true;
}

HttpServer::Reply html(const QString &page)
{
    return { 200, "text/html; charset=utf-8", page.toUtf8() };
}

// Only a 200 is a form page in Windows-1252; any other status is a UTF-8 text message.
HttpServer::Reply formReply(const DemoService::Reply &reply)
{
    if (reply.status == 200)
        return { 200, "text/html; charset=windows-1252", EncodeReplyText(reply.text) };
    return { reply.status, "text/plain; charset=utf-8", reply.text.toUtf8() + '\n' };
}

QString queryValue(QByteArray query, const QString &name)
{
    // Form encoding: "+" is a blank.
    query.replace('+', ' ');
    // The replace runs before decoding, so an encoded "%2B" stays a literal '+'. An absent name
    // gives an empty string.
    return QUrlQuery(QString::fromUtf8(query)).queryItemValue(name, QUrl::FullyDecoded);
}

void addRoutes(HttpServer &server, DemoService &service)
{
    // service is captured by reference and must outlive the server's run.
    server.route("POST", "/dllFunctionAsp.html", [&service](const HttpServer::Request &request, HttpServer::Respond respond) {
        service.handle(request.body, [respond](const DemoService::Reply &reply) { respond(formReply(reply)); });
    });
    server.route("GET", "/",
        [](const HttpServer::Request &, HttpServer::Respond respond) { respond(html(WebPages::home())); });
    server.route("GET", "/account.html", [](const HttpServer::Request &request, HttpServer::Respond respond) {
        respond(html(WebPages::account(queryValue(request.query, QStringLiteral("h2")))));
    });
    server.route(
        "GET", "/smscountrycents.html", [](const HttpServer::Request &, HttpServer::Respond respond) {
            respond(html(WebPages::smsCountryPrices()));
        });
    server.route(
        "GET", "/storagepricestable.html", [](const HttpServer::Request &, HttpServer::Respond respond) {
            respond(html(WebPages::storagePrices(false)));
        });
    server.route("GET", "/tabeladeprecosarmazenagem.html",
        [](const HttpServer::Request &, HttpServer::Respond respond) {
            respond(html(WebPages::storagePrices(true)));
        });
}

}

int main(int argc, char **argv)
{
    // Stop signals are taken by a thread of their own, so the server stops cleanly.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The mask is set here before any thread starts, so every thread inherits it and only sigwait
    // in the stopper takes these signals. SIGPIPE is ignored so that writing to a closed
    // connection returns an error instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    Options options;
    if (!parse(app.arguments(), &options)) {
        usage();
        // Exit code 2 means bad usage or bad accounts, and 1 a failure while starting up.
        return 2;
    }
    if (!QDir().mkpath(options.dataFolder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(options.dataFolder));
        return 1;
    }
    SelfSignedCertificate certificate;
    QString error;
    if (!SelfSignedCertificate::ensure(options.dataFolder, &certificate, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    DemoService service(options.dataFolder, std::chrono::milliseconds(options.pollWaitMs));
    // Stored accounts load before the ones given now, which are then set on top of them.
    if (!service.accounts().load()) {
        std::fprintf(stderr, "cannot read the accounts of %s\n", qPrintable(options.dataFolder));
        return 1;
    }
    if (!addAccounts(options, service.accounts()))
        return 2;

    HttpServer::Limits limits;
    limits.keepAlive = std::chrono::milliseconds(options.keepAliveMs);
    HttpServer server(certificate.certificatePath, certificate.keyPath, limits);
    addRoutes(server, service);
    // Listening comes before the SyncML setup, because its base address needs the port actually
    // bound.
    if (!server.listen(options.port, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // SyncML clients post to the service's base address; its sessions continue at "?sessionid=".
    SyncMLDemoServer syncml(
        options.dataFolder, service.accounts(), QStringLiteral("https://127.0.0.1:%1").arg(server.port()));
    // A SyncML message may wait for a password check: it is handled off the network threads.
    boost::asio::thread_pool syncmlWork(syncmlThreads);
    // Added after listen but before run, so no request is being served yet.
    server.route("POST", "/", [&syncml, &syncmlWork](const HttpServer::Request &request, HttpServer::Respond respond) {
        // The request and respond are copied into the task; syncml and the pool are held by
        // reference and must outlive it.
        boost::asio::post(syncmlWork, [&syncml, request, respond] {
            const SyncMLDemoServer::Reply reply
                = syncml.handle(request.body, queryValue(request.query, QStringLiteral("sessionid")));
            respond({ reply.status, reply.contentType.toStdString(), reply.body });
        });
    });

    // On SIGINT or SIGTERM the service shuts down first, then server.stop makes run return in
    // main.
    std::thread stopper([&] {
        int received = 0;
        sigwait(&stopSignals, &received);
        service.shutdown();
        server.stop();
    });
    // Detached, so main does not wait for it; it may still be inside sigwait when main returns.
    stopper.detach();

    std::printf("Listening on https://127.0.0.1:%d\n", server.port());
    std::fflush(stdout);
    // Blocks until stop() is called.
    server.run(serverThreads);
    // What still works for a client ends now, while the server it answers through is there.
    syncmlWork.stop();
    // stop drops tasks that have not started, and join waits for the ones running.
    syncmlWork.join();
    service.shutdown();
    service.accounts().stopChecking();
    return 0;
}
