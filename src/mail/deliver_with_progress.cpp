#include "deliver_with_progress.h"

#include "progress_display.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {
constexpr int pollIntervalMs = 100;
}

QString DeliverWithProgress(const MailDelivery &delivery, const MailMessage &message, qint64 attachmentBytes)
{
    ProgressDisplay &display = ProgressDisplay::instance();
    display.show();
    DeliveryProgress progress; // the worker has finished with it before this returns
    QFutureWatcher<QString> watcher;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(pollIntervalMs);
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        display.setPosition(progress.percent(attachmentBytes));
        if (display.cancelled())
            progress.cancel = true;
    });
    watcher.setFuture(QtConcurrent::run([&delivery, &message, attachmentBytes, &progress] {
        try {
            return delivery.deliver(message, attachmentBytes, progress);
        } catch (...) {
            return MailDelivery::lookupFailed;
        }
    }));
    poll.start();
    if (!watcher.isFinished())
        loop.exec();
    poll.stop();
    display.close();
    return watcher.result();
}
