/*
 * On Unix, a global socket pair lets the signal handler reach the Qt thread: the handler writes to
 * end 0, and a notifier on end 1 calls drain, which empties it and emits received(). Handlers are
 * installed only after the notifier exists, and the destructor restores default handling before
 * closing both ends. Elsewhere all three members do nothing.
 */
#include "termination_signals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_pipe[2] = { -1, -1 };
constexpr int terminationSignals[] = { SIGTERM, SIGINT };

void onSignal(int)
{
    // write may change errno, and the interrupted code may be about to read it.
    const int savedErrno = errno;
    const char byte = 1;
    // Both ends are non-blocking, so a full buffer drops the byte instead of stalling the handler;
    // bytes already queued still wake the notifier.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &byte, 1);
    errno = savedErrno;
}

void setFlags(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    // On failure there is no notifier and no handler; the destructor then does nothing.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0)
        return;
    setFlags(g_pipe[0]);
    setFlags(g_pipe[1]);
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : terminationSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    struct sigaction action = {};
    // Default handling comes back before the ends are closed, so a late signal is never written to
    // a closed descriptor.
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : terminationSignals)
        ::sigaction(signalNumber, &action, nullptr);
    m_notifier->setEnabled(false);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignals::drain()
{
    char buffer[16];
    // Reads until the pair is empty, so several signals arriving together give one received().
    while (::read(g_pipe[1], buffer, sizeof buffer) > 0) { }
    Q_EMIT received();
}

#else

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
}

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::drain() { }

#endif
