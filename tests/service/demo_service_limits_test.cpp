// The demo service against hostile clients: a busy port, oversized requests, crowds of polls,
// and the real client sending with pauses around the service's keep-alive time.
#include "demo_service_process.h"
#include "http_connection.h"
#include "service_client.h"
#include "service_settings_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <limits>
#include <memory>
#include <thread>

namespace {

// Resident memory of a process in kB from its /proc status, or -1 when the file or the VmRSS line
// is missing. A line "VmRSS:    5120 kB" gives 5120: the text after the label is trimmed and its
// first word read.
qint64 residentKilobytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// A raw client for what the real one never sends; from another loopback address when given.
Easy rawPost(const DemoServiceProcess &service, curl_slist *headers, const QByteArray &fromAddress = {})
{
    Easy curl(curl_easy_init(), &curl_easy_cleanup);
    // The option's text is copied.
    if (!fromAddress.isEmpty())
        curl_easy_setopt(curl.get(), CURLOPT_INTERFACE, ("host!" + fromAddress).constData());
    const QByteArray url = (service.baseUrl() + QStringLiteral("/dllFunctionAsp.html")).toUtf8();
    const QByteArray ca = service.certificatePath().toLocal8Bit();
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
    // The header list, unlike the strings, is only pointed to: callers keep it alive through the
    // transfer and free it afterwards.
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 20000L);
    // The reply body is thrown away; returning the full size tells libcurl it was all taken.
    curl_easy_setopt(
        curl.get(), CURLOPT_WRITEFUNCTION,
        +[](char *, size_t size, size_t count, void *) { return size * count; });
    return curl;
}

// Zeros up to the given total, sent as a chunked body.
struct EndlessBody {
    curl_off_t left;
    curl_off_t sent = 0;
    static size_t read(char *buffer, size_t size, size_t count, void *self)
    {
        auto *body = static_cast<EndlessBody *>(self);
        // Hands out at most what the buffer holds and what is left; returning 0 when nothing is
        // left ends the chunked body.
        const size_t bytes = std::min<size_t>(size * count, static_cast<size_t>(body->left));
        std::fill(buffer, buffer + bytes, 'a');
        body->left -= static_cast<curl_off_t>(bytes);
        body->sent += static_cast<curl_off_t>(bytes);
        return bytes;
    }
};

// Starts a second service on the port the first holds and expects it to exit with an error on
// standard error and no Listening line on standard output.
TEST(DemoServiceLimitsTest, SecondStartOnABusyPortFailsWithAClearMessage)
{
    DemoServiceProcess first({ QStringLiteral("alice:a") });
    ASSERT_TRUE(first.running()) << first.error().toStdString();
    QTemporaryDir data;
    QProcess second;
    second.start(QStringLiteral(DEMO_SERVICE_BINARY),
        { QStringLiteral("--port"), QString::number(first.port()), QStringLiteral("--data"), data.path() });
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_NE(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains("already in use"));
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
}

TEST(DemoServiceLimitsTest, OversizedRequestsAreRefusedWithBoundedMemory)
{
    DemoServiceProcess service({});
    ASSERT_TRUE(service.running()) << service.error().toStdString();
    const qint64 before = residentKilobytes(service.pid());

    // 300 MB chunked: refused once the body passes the cap; the rest is never read.
    curl_slist *chunked = curl_slist_append(nullptr, "Transfer-Encoding: chunked");
    EndlessBody body { 300LL * 1024 * 1024 };
    Easy upload = rawPost(service, chunked);
    // With POST set and no fields, the body comes from the read callback.
    curl_easy_setopt(upload.get(), CURLOPT_READFUNCTION, &EndlessBody::read);
    curl_easy_setopt(upload.get(), CURLOPT_READDATA, &body);
    const CURLcode uploaded = curl_easy_perform(upload.get());
    long status = 0;
    curl_easy_getinfo(upload.get(), CURLINFO_RESPONSE_CODE, &status);
    // Either the service answers 413 or the transfer breaks once it stops reading; sent under 50
    // MB shows it did not take the whole 300 MB.
    EXPECT_TRUE(status == 413 || uploaded != CURLE_OK) << status;
    EXPECT_LT(body.sent, 50LL * 1024 * 1024);
    curl_slist_free_all(chunked);

    // A megabyte of headers.
    const QByteArray bigHeader = "X-Filler: " + QByteArray(1024 * 1024, 'h');
    curl_slist *headers = curl_slist_append(nullptr, bigHeader.constData());
    Easy heavy = rawPost(service, headers);
    curl_easy_setopt(heavy.get(), CURLOPT_POSTFIELDS, "h1=SMS%20COST&h6=351");
    curl_easy_perform(heavy.get());
    status = 0;
    curl_easy_getinfo(heavy.get(), CURLINFO_RESPONSE_CODE, &status);
    // 431, or no status at all when the connection is dropped.
    EXPECT_TRUE(status == 431 || status == 0) << status;
    curl_slist_free_all(headers);

    // A form of 30 KB is within the 64 KB cap.
    const QByteArray form = "h1=SMS%20COST&h6=351&h9=" + QByteArray(30 * 1024, 'x');
    Easy fair = rawPost(service, nullptr);
    curl_easy_setopt(fair.get(), CURLOPT_POSTFIELDS, form.constData());
    EXPECT_EQ(curl_easy_perform(fair.get()), CURLE_OK);
    curl_easy_getinfo(fair.get(), CURLINFO_RESPONSE_CODE, &status);
    EXPECT_EQ(status, 200);

    const qint64 after = residentKilobytes(service.pid());
    std::printf("[ figure ] demo service resident: %lld kB before, %lld kB after\n",
        static_cast<long long>(before), static_cast<long long>(after));
    // Growth over the three requests stays under 32 MB, that is 32 × 1024 kB.
    EXPECT_LT(after, before + 32 * 1024);
}

// 200 polls of unknown accounts and 40 of members with the right password, all at once: the first
// must be answered, the members' must stay open, and an SMS COST beside them must still be quick.
TEST(DemoServiceLimitsTest, CrowdOfPollsDoesNotDelayOtherRequests)
{
    constexpr int strangers = 200;
    constexpr int members = 40;
    QStringList accounts;
    for (int i = 0; i < members; ++i)
        accounts << QStringLiteral("member%1:pw").arg(i);
    DemoServiceProcess service(accounts, 20000);
    ASSERT_TRUE(service.running()) << service.error().toStdString();

    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), &curl_multi_cleanup);
    std::vector<Easy> polls;
    // The forms are kept in a list because CURLOPT_POSTFIELDS only points at the data, which must
    // live until the transfers end.
    QList<QByteArray> forms;
    for (int i = 0; i < strangers + members; ++i) {
        forms << (i < strangers
                ? QByteArray("h1=REALTIME&h2=stranger") + QByteArray::number(i) + "&h3=x&h4=HTML"
                : QByteArray("h1=REALTIME&h2=member") + QByteArray::number(i - strangers) + "&h3=pw&h4=HTML");
    }
    // Spread over addresses, as many clients would be, each well within its share.
    for (const QByteArray &form : forms) {
        polls.push_back(rawPost(service, nullptr, "127.0.0." + QByteArray::number(2 + polls.size() % 8)));
        curl_easy_setopt(polls.back().get(), CURLOPT_POSTFIELDS, form.constData());
        curl_multi_add_handle(multi.get(), polls.back().get());
    }
    // Drive the polls until the strangers' are answered; the members' stay open.
    int finished = 0;
    QElapsedTimer timer;
    timer.start();
    while (finished < strangers && timer.elapsed() < 15000) {
        int running = 0;
        curl_multi_perform(multi.get(), &running);
        int left = 0;
        while (CURLMsg *message = curl_multi_info_read(multi.get(), &left)) {
            // Only polls that ended without a transfer error are counted.
            if (message->msg == CURLMSG_DONE && message->data.result == CURLE_OK)
                ++finished;
        }
        // Waits up to 50 ms for activity on any transfer before driving them again.
        curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr);
    }
    EXPECT_EQ(finished, strangers) << "polls with unknown accounts are answered at once";
    // Long enough for the members' polls to be read and checked; they then wait.
    timer.restart();
    while (timer.elapsed() < 3000) {
        int running = 0;
        curl_multi_perform(multi.get(), &running);
        curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr);
    }

    HttpConnection connection;
    connection.setExtraCaFile(service.certificatePath());
    QElapsedTimer costTimer;
    costTimer.start();
    const HttpConnection::Response cost
        = connection.post(service.baseUrl() + QStringLiteral("/dllFunctionAsp.html"), "h1=SMS%20COST&h6=351",
            "application/x-www-form-urlencoded");
    const qint64 costMs = costTimer.elapsed();
    std::printf(
        "[ figure ] SMS COST beside %d open polls: %lld ms\n", members, static_cast<long long>(costMs));
    EXPECT_TRUE(cost.ok) << cost.error.toStdString();
    EXPECT_LT(costMs, 1000);

    // The members' polls are still open: they hold no worker.
    int running = 0;
    curl_multi_perform(multi.get(), &running);
    // Exactly the members' transfers are still running after the strangers' were answered.
    EXPECT_EQ(running, members);
    // The easy handles are taken out here because the vector, declared after the multi handle, is
    // destroyed before it.
    for (Easy &poll : polls)
        curl_multi_remove_handle(multi.get(), poll.get());
}

TEST(DemoServiceLimitsTest, RequestsWithPausesAroundTheKeepAliveAllSucceed)
{
    constexpr int keepAliveMs = 30;
    // Poll wait 300 ms and a keep-alive of 30 ms; the pauses below straddle it.
    DemoServiceProcess service({ QStringLiteral("alice:a-pass") }, 300,
        { QStringLiteral("--keep-alive-ms"), QString::number(keepAliveMs) });
    ASSERT_TRUE(service.running()) << service.error().toStdString();
    ServiceSettingsFixture settings(service.baseUrl(), service.certificatePath());
    ServiceClient client;
    // The client keeps idle connections far longer than the service: every pause past the
    // keep-alive meets a connection the service has closed or is closing.
    const int pausesMs[] = { 0, 15, 28, 30, 32, 45, 60 };
    int sent = 0;
    for (int i = 0; i < 200; ++i) {
        // Pauses cycle through the seven values: over 200 sends the first four are used 29 times
        // and the rest 28.
        QThread::msleep(static_cast<unsigned long>(pausesMs[i % std::size(pausesMs)]));
        const ServiceClient::Result result = client.SendServiceRequest(QStringLiteral("SEND SMS"),
            { { 2, "alice" }, { 3, "a-pass" }, { 4, "HTML" }, { 6, "351" }, { 7, "912345678" },
                { 8, QStringLiteral("message %1").arg(i) } });
        if (result.ok && result.body.contains(QStringLiteral("Message sent")))
            ++sent;
    }
    EXPECT_EQ(sent, 200);
    EXPECT_TRUE(settings.dialogs.shown.isEmpty());
    QFile outbox(service.outboxPath());
    ASSERT_TRUE(outbox.open(QIODevice::ReadOnly));
    EXPECT_EQ(outbox.readAll().count('\n'), 200) << "each message is stored once";
}

// The slowest of a few SMS COST requests, each on a fresh connection, spaced over about a second.
qint64 worstCostMs(const DemoServiceProcess &service)
{
    qint64 worst = 0;
    for (int i = 0; i < 8; ++i) {
        HttpConnection connection;
        connection.setExtraCaFile(service.certificatePath());
        QElapsedTimer timer;
        timer.start();
        const HttpConnection::Response cost = connection.post(service.baseUrl() + QStringLiteral("/dllFunctionAsp.html"),
            "h1=SMS%20COST&h6=351", "application/x-www-form-urlencoded");
        // A failed request counts as the longest possible time, so any failure fails the check
        // against 1000 ms.
        worst = std::max(worst, cost.ok ? timer.elapsed() : std::numeric_limits<qint64>::max());
        QThread::msleep(120);
    }
    return worst;
}

// The same test for each case, each with a fresh service: 300 pollers of the account member with a
// wrong password poll again at once, while another thread times SMS COST requests.
TEST(DemoServiceLimitsTest, WrongPasswordPollsOfAKnownAccountDoNotDelayOthers)
{
    constexpr int pollCount = 300;
    const struct {
        const char *name;
        bool samePassword;
    } cases[] = { { "the same wrong password", true }, { "a different wrong password each", false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DemoServiceProcess service({ QStringLiteral("member:right-pw") }, 20000);
        ASSERT_TRUE(service.running()) << service.error().toStdString();
        std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), &curl_multi_cleanup);
        // Lets the multi handle keep all 300 connections open for reuse between rounds.
        curl_multi_setopt(multi.get(), CURLMOPT_MAXCONNECTS, static_cast<long>(pollCount));
        std::vector<Easy> polls;
        QList<QByteArray> forms;
        for (int i = 0; i < pollCount; ++i) {
            polls.push_back(rawPost(service, nullptr, "127.0.0." + QByteArray::number(2 + i % 6)));
            forms << QByteArray();
        }
        // Each poller asks again as soon as it is answered, over its kept-alive connection, as
        // the program's poller does; a new wrong password each time in the second case.
        int round = 0;
        const auto pollAll = [&] {
            ++round;
            for (int i = 0; i < pollCount; ++i) {
                // In the second case poller 5 sends wrong5-3 in round 3; the form is rebuilt and
                // its new data pointer set before each add, since the old text goes with the
                // assignment.
                forms[i] = "h1=REALTIME&h2=member&h4=HTML&h3=wrong"
                    + (c.samePassword ? QByteArray() : QByteArray::number(i) + '-' + QByteArray::number(round));
                curl_easy_setopt(polls[i].get(), CURLOPT_POSTFIELDS, forms[i].constData());
                // Handles were removed when answered, so each can be added again.
                curl_multi_add_handle(multi.get(), polls[i].get());
            }
        };
        // Until every round is answered, or the time is up.
        const auto driveRound = [&](int timeoutMs) {
            int answered = 0;
            QElapsedTimer timer;
            timer.start();
            while (answered < pollCount && timer.elapsed() < timeoutMs) {
                int running = 0;
                curl_multi_perform(multi.get(), &running);
                int left = 0;
                while (CURLMsg *message = curl_multi_info_read(multi.get(), &left)) {
                    if (message->msg != CURLMSG_DONE)
                        continue;
                    // Only transfers without error count as answered; every finished one is
                    // removed either way.
                    answered += message->data.result == CURLE_OK ? 1 : 0;
                    curl_multi_remove_handle(multi.get(), message->easy_handle);
                }
                curl_multi_poll(multi.get(), nullptr, 0, 20, nullptr);
            }
            return answered;
        };
        // The connections are made first: what is measured is the polling, not the handshakes.
        pollAll();
        ASSERT_EQ(driveRound(30000), pollCount);
        // The measuring thread clears the flag when done; worstMs is read only after join.
        std::atomic_bool measuring { true };
        qint64 worstMs = 0;
        std::thread asking([&] {
            worstMs = worstCostMs(service);
            measuring = false;
        });
        int rounds = 0;
        int answered = 0;
        // Polls round after round while the timing runs, at most 100 rounds.
        while (measuring && rounds < 100) {
            pollAll();
            answered += driveRound(30000);
            ++rounds;
        }
        asking.join();
        std::printf("[ figure ] worst SMS COST beside %d pollers of a known account with %s: %lld ms "
                    "(%d polls answered meanwhile)\n",
            pollCount, c.name, static_cast<long long>(worstMs), answered);
        // No wrong-password poll is held or dropped: every round is fully answered.
        EXPECT_EQ(answered, rounds * pollCount) << "every poll with a wrong password is answered";
        EXPECT_LE(worstMs, 1000);
    }
}

TEST(DemoServiceLimitsTest, SlowConnectionsFromOneAddressDoNotLockOthersOut)
{
    constexpr int slowCount = 850;
    DemoServiceProcess service({ QStringLiteral("alice:a-pass") });
    ASSERT_TRUE(service.running()) << service.error().toStdString();
    // Connected and silent: a handshake that never comes, held until the service gives up.
    std::vector<int> slow;
    for (int i = 0; i < slowCount; ++i) {
        // SOCK_CLOEXEC keeps the sockets out of any child process started later.
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from {};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7f000009); // 127.0.0.9
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(service.port()));
        // Binding before connect fixes the source address; a socket that cannot be made, bound or
        // connected is closed and skipped, which the count check below then shows.
        if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0
            || ::connect(socket, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
            if (socket >= 0)
                ::close(socket);
            continue;
        }
        slow.push_back(socket);
    }
    EXPECT_EQ(int(slow.size()), slowCount);
    const qint64 worstMs = worstCostMs(service);
    std::printf("[ figure ] worst SMS COST beside %d slow connections from one address: %lld ms\n", slowCount,
        static_cast<long long>(worstMs));
    EXPECT_LE(worstMs, 1000);
    for (const int socket : slow)
        ::close(socket);
}

}
