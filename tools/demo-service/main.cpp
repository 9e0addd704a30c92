// A local stand-in of the Sendalix service: HTTPS on 127.0.0.1 only, the form protocol, the
// account pages and the chat relay. Accounts come from the command line or from registrations.
#include "demo_service.h"
#include "form_data.h"
#include "self_signed_certificate.h"
#include "web_pages.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <thread>

namespace {

constexpr size_t maxBodyBytes = 64 * 1024;

struct Options {
    int port = 8443;
    QString dataFolder = QStringLiteral("demo-service-data");
    QStringList accounts;
    int pollWaitMs = 25000;
};

void usage()
{
    std::fprintf(stderr,
        "usage: sendalix-demo-service [--port N] [--data DIR] [--account user:password]... "
        "[--poll-wait-ms N]\n");
}

bool parse(const QStringList &arguments, Options *options)
{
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
        else if (name == u"--account")
            options->accounts << value;
        else if (name == u"--poll-wait-ms")
            options->pollWaitMs = value.toInt(&ok);
        else
            return false;
        if (!ok || options->port < 0 || options->port > 65535 || options->pollWaitMs < 0
            || options->pollWaitMs > 600000)
            return false;
    }
    return true;
}

void sendHtml(httplib::Response &response, const QString &html)
{
    response.set_content(html.toStdString(), "text/html; charset=utf-8");
}

}

int main(int argc, char **argv)
{
    // Stop signals are taken by a thread of their own, so the server stops cleanly.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    Options options;
    if (!parse(app.arguments(), &options)) {
        usage();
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
    if (!service.accounts().load()) {
        std::fprintf(stderr, "cannot read the accounts of %s\n", qPrintable(options.dataFolder));
        return 1;
    }
    for (const QString &account : options.accounts) {
        const qsizetype colon = account.indexOf(u':');
        if (colon < 1 || colon == account.size() - 1
            || !service.accounts().set(account.left(colon), account.mid(colon + 1))) {
            std::fprintf(stderr, "bad account (expected user:password)\n");
            return 2;
        }
    }

    httplib::SSLServer server(
        certificate.certificatePath.toLocal8Bit().constData(), certificate.keyPath.toLocal8Bit().constData());
    if (!server.is_valid()) {
        std::fprintf(stderr, "cannot load the certificate of %s\n", qPrintable(options.dataFolder));
        return 1;
    }
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    server.set_payload_max_length(maxBodyBytes);
    server.set_read_timeout(10, 0);
    server.set_write_timeout(10, 0);

    server.Post(
        "/dllFunctionAsp.html", [&service](const httplib::Request &request, httplib::Response &response) {
            const DemoService::Reply reply = service.handle(QByteArray::fromStdString(request.body));
            response.status = reply.status;
            if (reply.status == 200) {
                const QByteArray bytes = EncodeReplyText(reply.text);
                response.set_content(
                    bytes.constData(), static_cast<size_t>(bytes.size()), "text/html; charset=windows-1252");
            } else {
                response.set_content(reply.text.toStdString() + "\n", "text/plain; charset=utf-8");
            }
        });
    server.Get("/",
        [](const httplib::Request &, httplib::Response &response) { sendHtml(response, WebPages::home()); });
    server.Get("/account.html", [](const httplib::Request &request, httplib::Response &response) {
        sendHtml(response, WebPages::account(QString::fromStdString(request.get_param_value("h2"))));
    });
    server.Get("/smscountrycents.html", [](const httplib::Request &, httplib::Response &response) {
        sendHtml(response, WebPages::smsCountryPrices());
    });
    server.Get("/storagepricestable.html", [](const httplib::Request &, httplib::Response &response) {
        sendHtml(response, WebPages::storagePrices(false));
    });
    server.Get("/tabeladeprecosarmazenagem.html", [](const httplib::Request &, httplib::Response &response) {
        sendHtml(response, WebPages::storagePrices(true));
    });
    server.set_exception_handler(
        [](const httplib::Request &, httplib::Response &response, std::exception_ptr) {
            response.status = 500;
            response.set_content("Internal error\n", "text/plain");
        });

    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port("127.0.0.1");
    } else if (!server.bind_to_port("127.0.0.1", port)) {
        port = -1;
    }
    if (port <= 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }

    std::thread stopper([&] {
        int received = 0;
        sigwait(&stopSignals, &received);
        service.shutdown();
        server.stop();
    });
    stopper.detach();

    std::printf("Listening on https://127.0.0.1:%d\n", port);
    std::fflush(stdout);
    const bool ok = server.listen_after_bind();
    service.shutdown();
    return ok ? 0 : 1;
}
