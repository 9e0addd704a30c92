/*
 * Checks passwords on a fixed pool of worker threads while callers carry on. check answers from
 * the remembered results or queues a job under its account. Each worker takes the account at the
 * front of m_turns, runs that account's first job without the lock, remembers the result and hands
 * it to every callback waiting on that job. One mutex guards the job queues, the turn list, the
 * running flags and the remembered results, and the condition variable wakes workers for a new
 * turn or for stopping. stop ends the pool, and the destructor calls it.
 */
#include "password_checker.h"

PasswordChecker::PasswordChecker()
{
    // The pool size is fixed by threads, and every worker runs work until stop sets m_stopping.
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { work(); });
}

PasswordChecker::~PasswordChecker()
{
    stop();
}

void PasswordChecker::stop()
{
    std::vector<Done> unanswered;
    {
        std::lock_guard lock(m_lock);
        // A second call returns at once, so the destructor after an explicit stop does nothing
        // more.
        if (m_stopping)
            return;
        m_stopping = true;
        m_turns.clear();
        for (auto account = m_jobs.begin(); account != m_jobs.end(); ++account) {
            // A running job answers its own waiters.
            const bool running = m_running.value(account.key());
            // The front job of a running account stays, because its worker will answer its
            // waiters. Every job behind it is dropped, and its callbacks are collected to be told
            // "wrong".
            for (auto job = account->begin() + (running ? 1 : 0); job != account->end(); ++job)
                unanswered.insert(unanswered.end(), job->waiting.begin(), job->waiting.end());
            account->erase(account->begin() + (running ? 1 : 0), account->end());
        }
    }
    m_wake.notify_all();
    // The joins happen before the collected callbacks run, so no worker is still touching the
    // queues when they do.
    for (std::thread &thread : m_threads)
        thread.join();
    // Callbacks run outside the lock. A callback that calls check again gets false at once,
    // because m_stopping is set.
    for (const Done &done : unanswered)
        done(false);
}

void PasswordChecker::check(const QString &account, const QByteArray &key, Derive derive, Done done)
{
    {
        std::unique_lock lock(m_lock);
        const auto known = m_remembered.constFind(key);
        // A remembered result counts only until its until time. An expired entry is ignored here
        // and pruned later by rememberLocked.
        if (known != m_remembered.cend() && known->until > std::chrono::steady_clock::now()) {
            const bool right = known->right;
            lock.unlock();
            done(right);
            return;
        }
        std::deque<Job> &jobs = m_jobs[account];
        // The same key already queued or running for this account only adds a waiter. This happens
        // even past the per-account cap and even while stopping, because that job will answer it.
        for (Job &job : jobs) {
            if (job.key == key) {
                job.waiting.push_back(std::move(done));
                return;
            }
        }
        // With maxWaitingPerAccount at 8, a ninth different key for one account is refused with
        // false. It does not wait.
        if (m_stopping || int(jobs.size()) >= maxWaitingPerAccount) {
            lock.unlock();
            // done runs after unlocking, because std::mutex is not recursive and a callback that
            // calls check would otherwise deadlock.
            done(false);
            return;
        }
        jobs.push_back({ key, std::move(derive), { std::move(done) } });
        // Only an account whose queue was empty joins m_turns. An account that already has jobs is
        // either in m_turns or running, and work puts it back after each job.
        if (jobs.size() == 1)
            m_turns.push_back(account);
    }
    m_wake.notify_one();
}

void PasswordChecker::work()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        // The predicate guards against spurious wakeups. Stopping wins over pending turns, so
        // queued accounts are not started once stop has begun.
        m_wake.wait(lock, [this] { return m_stopping || !m_turns.empty(); });
        if (m_stopping)
            return;
        const QString account = m_turns.front();
        m_turns.pop_front();
        // This flag tells stop to leave this account's front job for this worker to finish and
        // answer.
        m_running[account] = true;
        // The function is copied out so that it can run after the lock is released.
        Derive derive = m_jobs[account].front().derive;
        lock.unlock();
        bool right = false;
        try {
            right = derive();
        } catch (...) {
            // A derivation that throws counts as a wrong password, and its waiters still get an
            // answer.
            right = false;
        }
        lock.lock();
        std::deque<Job> &jobs = m_jobs[account];
        std::vector<Done> waiting = std::move(jobs.front().waiting);
        // The result is remembered before the job leaves the queue. A check arriving after the
        // unlock therefore finds the answer instead of starting the same derivation again.
        rememberLocked(jobs.front().key, right);
        jobs.pop_front();
        m_running.remove(account);
        // The account's next password waits behind every other account's first.
        if (jobs.empty())
            m_jobs.remove(account);
        else if (!m_stopping)
            m_turns.push_back(account);
        // Waking one more worker lets it take the account just put back, or another account's
        // turn, while this thread answers its callbacks.
        lock.unlock();
        m_wake.notify_one();
        for (const Done &done : waiting)
            done(right);
        // The loop needs the lock held again before the next wait on the condition variable.
        lock.lock();
    }
}

void PasswordChecker::rememberLocked(const QByteArray &key, bool right)
{
    const auto now = std::chrono::steady_clock::now();
    // When the table is full, expired entries are pruned first. If every entry is still live, the
    // whole table is cleared, so it never grows past maxRemembered.
    if (m_remembered.size() >= maxRemembered) {
        m_remembered.removeIf([&](const auto &entry) { return entry.value().until <= now; });
        if (m_remembered.size() >= maxRemembered)
            m_remembered.clear();
    }
    // Right answers are kept for rightFor (ten minutes) and wrong ones for wrongFor (thirty
    // seconds). Both are converted to the steady clock's own duration before being added to now.
    m_remembered.insert(key,
        { right, now + (right ? std::chrono::duration_cast<std::chrono::steady_clock::duration>(rightFor)
                              : std::chrono::duration_cast<std::chrono::steady_clock::duration>(wrongFor)) });
}
