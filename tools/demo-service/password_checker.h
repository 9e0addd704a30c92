#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Runs the slow password derivations on threads of its own, never on the caller's, and keeps
// what they found for a while, so that one busy account cannot hold up the others: each account
// has at most one derivation running, the accounts take turns, the same name and password asked
// again while one runs waits for that one, and an account with too many different passwords
// waiting is refused at once.
class PasswordChecker {
public:
    static constexpr int threads = 2;
    static constexpr int maxWaitingPerAccount = 8;
    static constexpr int maxRemembered = 20000;
    static constexpr std::chrono::minutes rightFor { 10 };
    static constexpr std::chrono::seconds wrongFor { 30 };

    // Compares the password with the account's; runs on a checker thread.
    using Derive = std::function<bool()>;
    using Done = std::function<void(bool right)>;

    PasswordChecker();
    ~PasswordChecker();
    PasswordChecker(const PasswordChecker &) = delete;
    PasswordChecker &operator=(const PasswordChecker &) = delete;

    // key names the account, the password and the stored hash together (a changed password
    // makes another key). done runs once: at once when the answer is known, otherwise later on
    // a checker thread.
    void check(const QString &account, const QByteArray &key, Derive derive, Done done);
    // Answers whatever waits with "wrong" and ends the threads.
    void stop();

private:
    struct Job {
        QByteArray key;
        Derive derive;
        std::vector<Done> waiting;
    };
    struct Remembered {
        bool right = false;
        std::chrono::steady_clock::time_point until;
    };

    void work();
    void rememberLocked(const QByteArray &key, bool right);

    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stopping = false;
    QHash<QString, std::deque<Job>> m_jobs; // by account; the first of each may be running
    QHash<QString, bool> m_running;
    std::deque<QString> m_turns; // accounts with a job to start, in turn
    QHash<QByteArray, Remembered> m_remembered;
    std::vector<std::thread> m_threads;
};
