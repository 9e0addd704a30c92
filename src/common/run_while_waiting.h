#pragma once

#include <QEventLoop>
#include <functional>

class QThreadPool;

// Runs work on a thread of pool while the calling thread waits in a local event loop, so that
// windows keep painting and timers keep firing. User input waits until the work is done unless
// flags let it through. Without an application object the work runs on the calling thread.
// An exception thrown by work is thrown again here, on the calling thread.
void RunWhileWaiting(QThreadPool &pool, const std::function<void()> &work,
    QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeUserInputEvents);
