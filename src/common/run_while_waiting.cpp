/*
 * Runs work on the pool and spins a local event loop until the future's watcher reports that it
 * has finished, then carries any exception back to the caller.
 */
#include "run_while_waiting.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

void RunWhileWaiting(
    QThreadPool &pool, const std::function<void()> &work, QEventLoop::ProcessEventsFlags flags)
{
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    std::exception_ptr failure;
    auto guarded = [&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    };
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(&pool, guarded));
    // Work that has already ended skips the loop; waitForFinished then covers both paths before
    // failure is read.
    if (!watcher.isFinished())
        loop.exec(flags);
    watcher.waitForFinished();
    if (failure)
        std::rethrow_exception(failure);
}
