/*
 * Runs a MailDelivery on a pool thread while a local event loop keeps this thread's events
 * flowing, with a timer feeding the shared DeliveryProgress into the progress window and passing
 * its Cancel on. The watcher's finished signal is the normal way out of the loop. Any other way
 * out counts as the program ending, and the delivery is then cancelled. The call always waits for
 * the worker before its stack objects go away.
 */
#include "deliver_with_progress.h"

#include "progress_display.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {
constexpr int pollIntervalMs = 100;
}

std::optional<DeliveryReport> DeliverWithProgress(
    const MailDelivery &delivery, const MailMessage &message, qint64 attachmentBytes)
{
    ProgressDisplay &display = ProgressDisplay::instance();
    display.show();
    DeliveryProgress progress; // the worker has finished with it before this returns
    QFutureWatcher<DeliveryReport> watcher;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(pollIntervalMs);
    bool delivered = false;
    // Connected before setFuture, so a delivery that finishes at once still ends the loop through
    // this signal.
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, [&] {
        delivered = true;
        loop.quit();
    });
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        display.setPosition(progress.percent(attachmentBytes));
        // The flag test makes the window's Cancel reach requestCancel only once, not on every
        // tick.
        if (display.cancelled() && !progress.cancel)
            progress.requestCancel();
    });
    // The worker holds references to locals here, which is why every path below waits for it
    // before returning.
    watcher.setFuture(QtConcurrent::run([&delivery, &message, attachmentBytes, &progress] {
        try {
            return delivery.deliver(message, attachmentBytes, progress);
        } catch (...) {
            // A throw becomes a default report, which is NotTaken with no domain and no attempts.
            return DeliveryReport {};
        }
    }));
    poll.start();
    loop.exec();
    poll.stop();
    // The loop also ends when the program is told to end; the delivery must not outlive it.
    const bool programEnding = !delivered;
    if (programEnding)
        progress.requestCancel();
    watcher.waitForFinished();
    display.close();
    if (programEnding)
        return std::nullopt;
    return watcher.result();
}
