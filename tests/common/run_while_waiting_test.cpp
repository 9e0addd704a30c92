/*
 * Checks that RunWhileWaiting runs its job on a pool thread while the calling thread keeps
 * handling its events, and that an exception thrown by the job comes out on the caller.
 */
#include "run_while_waiting.h"

#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(RunWhileWaiting, RunsOnAWorkerWhileTimersOfTheWaitingThreadFire)
{
    QThreadPool pool;
    bool timerFired = false;
    // The 10 ms timer can fire only if the waiting thread processes its events during the 200 ms
    // job.
    QTimer::singleShot(10, [&] { timerFired = true; });
    QThread *worker = nullptr;
    RunWhileWaiting(pool, [&] {
        worker = QThread::currentThread();
        QThread::msleep(200);
    });
    EXPECT_NE(worker, QThread::currentThread());
    EXPECT_TRUE(timerFired);
}

TEST(RunWhileWaiting, ThrowsTheWorkersExceptionOnTheWaitingThread)
{
    QThreadPool pool;
    EXPECT_THROW(RunWhileWaiting(pool, [] { throw std::runtime_error("lost"); }), std::runtime_error);
}
