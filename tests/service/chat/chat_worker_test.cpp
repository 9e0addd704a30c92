// The poll worker: its stop, its pause after failures and its cost while the service is away.
#include "app_settings.h"
#include "chat_dialogs.h"
#include "chat_worker.h"
#include "demo_service_process.h"
#include "fake_service.h"
#include "service_client.h"
#include "temp_app_folder.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// User plus system processor time of the whole process, every thread included, in seconds.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Lets queued work run while the test itself stays idle.
void idle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// A worker polling a stand-in service that answers as told, and the replies it hands on.
struct ScriptedPolls
{
    explicit ScriptedPolls(FakeService::Responder responder)
    {
        service.setResponder(std::move(responder));
        // The receiver is the context of the connection, so the lambda is dropped with it; each
        // reply is appended to delivered.
        QObject::connect(&worker, &ChatWorker::replyArrived, &receiver,
                         [this](const QString &reply) { delivered << reply; });
    }
    static bool pointClientsAt(const FakeService &service)
    {
        AppSettings::setText(QStringLiteral("ServiceBaseUrl"), service.baseUrl());
        AppSettings::setText(QStringLiteral("AllowPlainHttp"), QStringLiteral("1"));
        return service.listening();
    }

    // Members are built in this order: the service is listening before pointClientsAt writes its
    // address, and that runs before the client is made; the responder is only set in the
    // constructor body, after all of them.
    TempAppFolder folder;
    FakeService service;
    const bool listening = pointClientsAt(service); // the client reads the address when made
    ServiceClient client;
    ChatWorker worker{client};
    QObject receiver;
    QStringList delivered;
};

TEST(ChatWorkerTest, StopDuringALongPollEndsTheWorkerQuickly)
{
    TempAppFolder folder;
    FakeService service;
    ASSERT_TRUE(service.listening());
    AppSettings::setText(QStringLiteral("ServiceBaseUrl"), service.baseUrl());
    AppSettings::setText(QStringLiteral("AllowPlainHttp"), QStringLiteral("1"));
    ServiceClient client;
    client.setPollCredentials(QStringLiteral("alice"), QStringLiteral("secret"));
    ChatWorker worker(client);

    worker.StartChatWorker();
    ASSERT_TRUE(service.waitForRequests(QStringLiteral("REALTIME"), 1, 5s));
    QThread::msleep(300);
    QElapsedTimer timer;
    timer.start();
    worker.StopChatWorker();
    const qint64 stopMs = timer.elapsed();
    std::printf("[ figure ] stop during a held poll took %lld ms\n", static_cast<long long>(stopMs));

    EXPECT_LT(stopMs, 2000);
    EXPECT_FALSE(worker.chatWorkerRunning());
    // Stopped for good: a later start does nothing.
    worker.StartChatWorker();
    EXPECT_FALSE(worker.chatWorkerRunning());
    // Only the one held poll reached the service.
    EXPECT_EQ(service.requests().size(), 1);
}

TEST(ChatWorkerTest, FailedPollsWaitLongerEachTimeUntilOneSucceeds)
{
    // fail, fail, succeed, fail, fail...
    ScriptedPolls polling([](const FakeService::Request &, int index) {
        // index counts REALTIME requests from 0: the third poll succeeds, every other one gets a
        // 500.
        if (index == 2)
            return FakeService::Answer{200, FakeService::page(QStringLiteral("Text"), QStringLiteral("hi")), false};
        return FakeService::Answer{500, {}, false};
    });
    ASSERT_TRUE(polling.listening);
    FakeService &service = polling.service;
    ChatWorker &worker = polling.worker;

    worker.StartChatWorker();
    // Five polls take about 1 + 2 + 0 + 1 seconds of waiting, well inside the 10 s.
    ASSERT_TRUE(service.waitForRequests(QStringLiteral("REALTIME"), 5, 10s));
    const auto polls = service.requests(QStringLiteral("REALTIME"));
    const double afterFirst = secondsBetween(polls[0].at, polls[1].at);
    const double afterSecond = secondsBetween(polls[1].at, polls[2].at);
    const double afterSuccess = secondsBetween(polls[2].at, polls[3].at);
    const double afterReset = secondsBetween(polls[3].at, polls[4].at);
    std::printf("[ figure ] gaps between polls: %.2f s, %.2f s, %.2f s (after a success), %.2f s\n", afterFirst,
                afterSecond, afterSuccess, afterReset);
    // The pause doubles with each failure in a row, 1 s then 2 s, is skipped after a success, and
    // starts again at 1 s after the next failure.
    EXPECT_GE(afterFirst, 0.95);
    EXPECT_LT(afterFirst, 1.8);
    EXPECT_GE(afterSecond, 1.95);
    EXPECT_LT(afterSecond, 2.8);
    EXPECT_LT(afterSuccess, 0.5);
    EXPECT_GE(afterReset, 0.95);
    EXPECT_LT(afterReset, 1.8);

    // Now waiting 2 s after the fifth failure: the stop does not sit it out.
    QElapsedTimer timer;
    timer.start();
    worker.StopChatWorker();
    EXPECT_LT(timer.elapsed(), 500);
    EXPECT_TRUE(WaitUntil([&] { return !polling.delivered.isEmpty(); }));
    // Failed polls hand nothing on: only the page of the success arrives.
    EXPECT_EQ(polling.delivered.size(), 1);
}

TEST(ChatWorkerTest, AnEmptyAnswerIsPolledAgainWithoutAnEvent)
{
    // empty, a line, then empty for ever
    ScriptedPolls polling([](const FakeService::Request &, int index) {
        // No answer is held here, so every reply comes back at once.
        if (index == 1)
            return FakeService::Answer{200, FakeService::page(QStringLiteral("Text"), QStringLiteral("hi")), false};
        return FakeService::Answer{200, {}, false};
    });
    ASSERT_TRUE(polling.listening);

    polling.worker.StartChatWorker();
    ASSERT_TRUE(polling.service.waitForRequests(QStringLiteral("REALTIME"), 3, 10s));
    polling.worker.StopChatWorker();
    // Lets replies already queued for this thread reach the receiver before they are counted.
    idle(50);
    // The empty answers were not handed on; only the one with hi was.
    ASSERT_EQ(polling.delivered.size(), 1);
    EXPECT_TRUE(polling.delivered.first().contains(QStringLiteral("hi")));
}

TEST(ChatWorkerTest, StoppedServiceCostsAlmostNoProcessorTime)
{
    TempAppFolder folder;
    DemoServiceProcess service({QStringLiteral("alice:alice-pw")}, 20000);
    ASSERT_TRUE(service.running()) << qPrintable(service.error());
    AppSettings::setText(QStringLiteral("ServiceBaseUrl"), service.baseUrl());
    AppSettings::setText(QStringLiteral("AllowPlainHttp"), QStringLiteral("1"));
    AppSettings::setText(QStringLiteral("ExtraCaFile"), service.certificatePath());
    ServiceClient client;
    client.setPollCredentials(QStringLiteral("alice"), QStringLiteral("alice-pw"));
    ChatWorker worker(client);
    int replies = 0;
    QObject receiver;
    QObject::connect(&worker, &ChatWorker::replyArrived, &receiver, [&] { ++replies; });
    worker.StartChatWorker();
    // Gives the worker time to reach the service with its first poll.
    QThread::msleep(500);

    service.stop();
    // Lets the failure of the open poll settle before measuring.
    idle(500);
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    idle(4000);
    // Processor seconds per wall second: 0.1 s of processor time over 4 s of waiting is 0.025, or
    // 2.5 % of one core, under the 5 % allowed.
    const double share = (processCpuSeconds() - cpuBefore) / (double(wall.elapsed()) / 1000.0);
    std::printf("[ figure ] processor share with the service stopped: %.2f %% of one core\n", share * 100.0);

    EXPECT_LT(share, 0.05);
    EXPECT_LE(replies, 1);  // at most the empty reply of the closing service
    // The worker keeps going without the service; only the call below stops it.
    EXPECT_TRUE(worker.chatWorkerRunning());
    QElapsedTimer stopTimer;
    stopTimer.start();
    worker.StopChatWorker();
    EXPECT_LT(stopTimer.elapsed(), 2000);
}

} // namespace
