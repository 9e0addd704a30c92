#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <optional>

// MX and A look-ups at one name server (or the system's), blocking the calling thread until the
// answer, the deadline or a cancel request. Safe to use from any thread.
class MxLookup {
public:
    struct Server {
        QString address; // empty: the system's resolver
        int port = 53;
    };

    MxLookup(Server server, std::chrono::milliseconds deadline, const std::atomic<bool> *cancel = nullptr);

    // The servers that take mail for the domain: its mail exchangers, most preferred first, or
    // its own addresses when it has none. Empty when the domain has neither;
    // nullopt when the look-up failed.
    std::optional<QStringList> candidates(const QString &domain) const;
    // The domain's IPv4 addresses in answer order; empty when none, nullopt on failure.
    std::optional<QStringList> addresses(const QString &host) const;

    // Whether the text is an IPv4 or IPv6 address rather than a host name.
    static bool isAddress(const QString &text);

private:
    enum class RecordType { MX = 15, A = 1 };
    using Deadline = std::chrono::steady_clock::time_point;
    std::optional<QStringList> query(const QString &name, RecordType type, Deadline deadline) const;

    Server m_server;
    std::chrono::milliseconds m_deadline;
    const std::atomic<bool> *m_cancel;
};
