/*
 * Answers posted forms by operation name and relays call events between users. handle decodes the
 * form and, for operations that need an account, waits for the account store's asynchronous
 * password check before dispatching through answer, so done may run on another thread. Events
 * reach a user through push: straight to that user's waiting REALTIME poll, or into a bounded
 * queue the next poll drains. m_eventLock guards polls, queues, calls and m_stopping, and done
 * callbacks run outside it. The m_pollTimer thread answers polls whose wait has run out.
 */
#include "demo_service.h"

#include "form_data.h"
#include "log_text.h"
#include "sms_prices.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <condition_variable>
#include <cstdio>
#include <vector>

namespace {

QString quoted(QString value)
{
    // A double quote would end the value early in the client's reader.
    return value.replace(u'"', QChar(0x201D));
}

// Prints one line to stderr: local time, operation, then the user in quotes and the outcome, both
// passed through LogText.
void logLine(const QString &operation, const QString &user, const QString &outcome)
{
    // Never the password or the message text.
    std::fprintf(stderr, "%s %s user=\"%s\": %s\n",
        qPrintable(QDateTime::currentDateTime().toString(Qt::ISODate)), qPrintable(operation),
        qPrintable(LogText(user)), qPrintable(LogText(outcome)));
}

const QString notSignedIn = QStringLiteral("User name and password are not valid.");

}

// m_pollTimer is the last member declared, so its thread starts endPollsInTime only after the
// locks, maps and condition variable it uses have been built.
DemoService::DemoService(const QString &dataFolder, std::chrono::milliseconds pollWait)
    : m_folder(dataFolder)
    , m_pollWait(pollWait)
    , m_accounts(dataFolder)
    , m_pollTimer([this] { endPollsInTime(); })
{
}

DemoService::~DemoService()
{
    // Sets m_stopping, which also ends the timer thread's loop so that join below returns.
    shutdown();
    // Checks still waiting are answered now, while everything they answer through is alive.
    m_accounts.stopChecking();
    m_pollTimer.join();
}

QString DemoService::replyPage(const QString &m, const QString &m2, const QString &s)
{
    // Answers are carried in the m, m2 and s attributes of a minimal page; s defaults to empty.
    return QStringLiteral("<html><head><title>Sendalix</title></head><body>\r\n"
                          "m=\"%1\" m2=\"%2\" s=\"%3\"\r\n</body></html>\r\n")
        .arg(quoted(m), quoted(m2), quoted(s));
}

void DemoService::shutdown()
{
    QHash<QString, Poll> waiting;
    {
        std::lock_guard lock(m_eventLock);
        m_stopping = true;
        // Taking the whole table empties m_polls under the lock; the polls are then answered
        // outside it, so a done callback that reaches back into the service cannot block on
        // m_eventLock.
        waiting.swap(m_polls);
    }
    m_pollsChanged.notify_all();
    for (const Poll &poll : std::as_const(waiting))
        poll.done({ 200, QString() });
}

void DemoService::endPollsInTime()
{
    std::unique_lock lock(m_eventLock);
    while (!m_stopping) {
        const auto now = std::chrono::steady_clock::now();
        // With no polls the thread still wakes once an hour; otherwise it sleeps until the
        // earliest deadline or until m_pollsChanged is signalled by a new poll or by shutdown.
        auto next = now + std::chrono::hours(1);
        std::vector<Done> ended;
        for (auto it = m_polls.begin(); it != m_polls.end();) {
            if (it->until <= now) {
                ended.push_back(std::move(it->done));
                it = m_polls.erase(it);
            } else {
                next = std::min(next, it->until);
                ++it;
            }
        }
        if (!ended.empty()) {
            // Expired callbacks run without the lock, then the loop rescans, since polls may have
            // changed meanwhile.
            lock.unlock();
            for (const Done &done : ended)
                done({ 200, QString() });
            lock.lock();
            continue;
        }
        m_pollsChanged.wait_until(lock, next);
    }
}

void DemoService::handle(const QByteArray &body, Done done)
{
    const auto fields = DecodeServiceForm(body);
    static const QStringList needAccount { QStringLiteral("REALTIME"), QStringLiteral("LOGIN"),
        QStringLiteral("SEND SMS"), QStringLiteral("CALL"), QStringLiteral("CALL NEW TEXT"), QStringLiteral("HANG") };
    // Field 1 names the operation, 2 the user and 3 the password. Forms that fail to decode and
    // operations outside needAccount are answered at once on this thread with signedIn false.
    if (!fields || !needAccount.contains(fields->value(1))) {
        done(answer(fields, false));
        return;
    }
    // The check may take a derivation: it runs on the account store's threads, never this one.
    m_accounts.verifyAsync(
        fields->value(2), fields->value(3), [this, fields = *fields, done = std::move(done)](bool signedIn) {
            if (fields.value(1) == u"REALTIME")
                realtime(fields, signedIn, done);
            else
                done(answer(fields, signedIn));
        });
}

DemoService::Reply DemoService::handle(const QByteArray &body)
{
    struct Waiting {
        std::mutex lock;
        std::condition_variable answered;
        std::optional<Reply> reply;
    };
    // Shared with the callback, so the state stays valid however late done runs; the predicate
    // passed to wait also covers an answer given before waiting begins and spurious wake-ups.
    auto waiting = std::make_shared<Waiting>();
    handle(body, [waiting](const Reply &reply) {
        std::lock_guard lock(waiting->lock);
        waiting->reply = reply;
        waiting->answered.notify_all();
    });
    std::unique_lock lock(waiting->lock);
    waiting->answered.wait(lock, [&] { return waiting->reply.has_value(); });
    return *waiting->reply;
}

DemoService::Reply DemoService::answer(const std::optional<Fields> &fields, bool signedIn)
{
    if (!fields)
        return { 400, QStringLiteral("Malformed request: expected a form of fields h1 to h16.") };
    const QString operation = fields->value(1);
    using Handler = Reply (DemoService::*)(const Fields &, bool);
    static const QHash<QString, Handler> handlers {
        { QStringLiteral("LOGIN"), &DemoService::login },
        { QStringLiteral("Send Password by Mail"), &DemoService::sendPasswordByMail },
        { QStringLiteral("SMS COST"), &DemoService::smsCost },
        { QStringLiteral("SEND SMS"), &DemoService::sendSms },
        { QStringLiteral("Exists Sendalix"), &DemoService::existsSendalix },
        { QStringLiteral("Create user"), &DemoService::createUser },
        { QStringLiteral("CALL"), &DemoService::call },
        { QStringLiteral("CALL NEW TEXT"), &DemoService::callNewText },
        { QStringLiteral("HANG"), &DemoService::hang },
    };
    // These two take whether the call is accepted in place of signedIn, so they do not fit the
    // Handler table.
    if (operation == u"Accept Call" || operation == u"Refuse Call")
        return answerCall(*fields, operation == u"Accept Call");
    const auto handler = handlers.find(operation);
    if (handler == handlers.end())
        return { 400, QStringLiteral("Unknown operation.") };
    return (this->*handler.value())(*fields, signedIn);
}

DemoService::Reply DemoService::login(const Fields &f, bool signedIn)
{
    const bool ok = signedIn;
    logLine(QStringLiteral("LOGIN"), f.value(2), ok ? QStringLiteral("accepted") : QStringLiteral("refused"));
    if (!ok)
        return { 200, replyPage(QStringLiteral("Login failed"), notSignedIn) };
    return { 200,
        replyPage(QStringLiteral("Login OK"), QStringLiteral("Welcome to Sendalix, %1.").arg(f.value(2))) };
}

DemoService::Reply DemoService::sendPasswordByMail(const Fields &f, bool)
{
    // The name comes from field 5, not from the account fields; the reply only tells whether an
    // account with that name exists, in any letter case.
    const QString user = f.value(5);
    const bool known = m_accounts.exists(user);
    logLine(QStringLiteral("Send Password by Mail"), user,
        known ? QStringLiteral("known") : QStringLiteral("unknown"));
    if (!known)
        return { 200,
            replyPage(QStringLiteral("NO PASSWORD"), QStringLiteral("There is no account with that name.")) };
    return { 200,
        replyPage(QStringLiteral("Sent"), QStringLiteral("A mail to renew the password is on its way.")) };
}

DemoService::Reply DemoService::smsCost(const Fields &f, bool)
{
    // SmsPrices::find gets the trimmed prefix; the reply repeats the price's own country and
    // prefix.
    const QString prefix = f.value(6).trimmed();
    const auto price = SmsPrices::find(prefix);
    logLine(QStringLiteral("SMS COST"), f.value(2), prefix);
    if (!price)
        return { 200, replyPage(QStringLiteral("Unknown prefix"), QStringLiteral("+") + prefix) };
    return { 200,
        replyPage(QStringLiteral("Cost"),
            QStringLiteral("%1 euro cents per message to %2 (+%3)")
                .arg(price->cents)
                .arg(price->country, price->prefix)) };
}

bool DemoService::appendToOutbox(const Fields &f)
{
    // The line is built before the lock is taken; m_outboxLock only serializes the appends, so
    // lines from parallel requests do not mix.
    const QJsonObject line { { "time", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) },
        { "user", f.value(2) }, { "sender", f.value(5) }, { "prefix", f.value(6) }, { "number", f.value(7) },
        { "text", f.value(8) } };
    std::lock_guard lock(m_outboxLock);
    QFile file(QDir(m_folder).filePath(QStringLiteral("outbox.jsonl")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    // A short write or a failed flush counts as failure, which sendSms answers with status 500.
    return file.write(bytes) == bytes.size() && file.flush();
}

DemoService::Reply DemoService::sendSms(const Fields &f, bool signedIn)
{
    if (!signedIn) {
        logLine(QStringLiteral("SEND SMS"), f.value(2), QStringLiteral("refused: not signed in"));
        return { 200, replyPage(QStringLiteral("Not sent"), notSignedIn) };
    }
    // A field holding only whitespace counts as missing; the outbox then stores the fields
    // untrimmed.
    if (f.value(6).trimmed().isEmpty() || f.value(7).trimmed().isEmpty() || f.value(8).trimmed().isEmpty())
        return { 200,
            replyPage(QStringLiteral("Not sent"), QStringLiteral("The prefix, number or text is missing.")) };
    if (!appendToOutbox(f))
        return { 500, QStringLiteral("The message could not be stored.") };
    logLine(QStringLiteral("SEND SMS"), f.value(2), QStringLiteral("accepted"));
    return { 200,
        replyPage(QStringLiteral("Message sent"),
            QStringLiteral("to +%1 %2").arg(f.value(6).trimmed(), f.value(7).trimmed())) };
}

DemoService::Reply DemoService::existsSendalix(const Fields &f, bool)
{
    if (m_accounts.exists(f.value(5).trimmed()))
        return { 200, replyPage(QStringLiteral("Taken"), QStringLiteral("That name is ALREADY TAKEN.")) };
    return { 200, replyPage(QStringLiteral("Free"), QStringLiteral("That name is free.")) };
}

DemoService::Reply DemoService::createUser(const Fields &f, bool)
{
    QString why;
    // Name from field 2, password from 3 and domain from 9; on refusal, why holds the store's
    // reason, which is both logged and shown.
    const bool created = m_accounts.create(f.value(2), f.value(3), f.value(9), &why);
    logLine(QStringLiteral("Create user"), f.value(2), created ? QStringLiteral("created") : why);
    if (!created)
        return { 200, replyPage(QStringLiteral("FAILED"), why) };
    return { 200,
        replyPage(QStringLiteral("Created"), QStringLiteral("Welcome to Sendalix, %1.").arg(f.value(2))) };
}

void DemoService::push(const QString &user, const QString &m, const QString &m2)
{
    Done waiting;
    {
        std::lock_guard lock(m_eventLock);
        // Keys are lower-cased, so events for "Bob" reach a poll made as "bob".
        const auto poll = m_polls.find(user.toLower());
        if (poll != m_polls.end()) {
            waiting = std::move(poll->done);
            m_polls.erase(poll);
        } else {
            std::deque<Event> &queue = m_events[user.toLower()];
            // With 200 events waiting, the oldest is dropped, so an absent user's queue stays
            // bounded.
            if (queue.size() >= maxQueuedEvents)
                queue.pop_front();
            queue.push_back({ m, m2 });
        }
    }
    // The poll is answered after the lock is released and is no longer in m_polls, so it runs
    // once.
    if (waiting)
        waiting({ 200, replyPage(m, m2) });
}

void DemoService::forgetIdleCallsLocked()
{
    const auto oldest = std::chrono::steady_clock::now() - callIdleLimit;
    // The caller holds m_eventLock. A call last touched more than 30 minutes ago is removed,
    // accepted or not.
    m_calls.removeIf([&](const auto &call) { return call.value().touched < oldest; });
}

DemoService::Reply DemoService::call(const Fields &f, bool signedIn)
{
    const QString caller = f.value(2);
    const QString callee = f.value(6).trimmed();
    if (!signedIn)
        return { 200, replyPage(QStringLiteral("Not allowed"), notSignedIn) };
    if (!m_accounts.exists(callee))
        return { 200, replyPage(QStringLiteral("Unknown user"), callee) };
    if (callee.compare(caller, Qt::CaseInsensitive) == 0)
        return { 200, replyPage(QStringLiteral("Not allowed"), QStringLiteral("You cannot call yourself.")) };
    // Without braces the id has 36 characters, the length answerCall cuts back to.
    const QString callId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    {
        std::lock_guard lock(m_eventLock);
        forgetIdleCallsLocked();
        // A new call from the same caller ends the one still ringing.
        m_calls.removeIf([&](const auto &open) {
            return !open.value().accepted && open.value().caller.compare(caller, Qt::CaseInsensitive) == 0;
        });
        if (m_calls.size() >= maxOpenCalls)
            return { 200, replyPage(QStringLiteral("Not allowed"), QStringLiteral("The service is busy.")) };
        m_calls.insert(callId, { caller, callee, false, std::chrono::steady_clock::now() });
    }
    // The callee's event carries the id followed by the caller's name, for example the
    // 36-character id plus "alice".
    push(callee, QStringLiteral("Answer Call"), callId + caller);
    logLine(QStringLiteral("CALL"), caller, QStringLiteral("ringing ") + callee);
    return { 200, replyPage(QString(), callee) };
}

DemoService::Reply DemoService::answerCall(const Fields &f, bool accept)
{
    // Field 5 may hold the id with the caller's name still appended, as call sent it; the first 36
    // characters are the id alone.
    const QString callId = f.value(5).left(36);
    QString caller;
    {
        std::lock_guard lock(m_eventLock);
        const auto it = m_calls.find(callId);
        // An accepted call cannot be accepted or refused again; refusing removes it, while
        // accepting keeps it for texts and hang.
        if (it == m_calls.end() || it->accepted)
            return { 200, replyPage(QStringLiteral("No such call"), callId) };
        caller = it->caller;
        it->touched = std::chrono::steady_clock::now();
        if (accept)
            it->accepted = true;
        else
            m_calls.erase(it);
    }
    push(caller, accept ? QStringLiteral("Accept Call") : QStringLiteral("Refuse Call"), callId);
    return { 200, replyPage(QStringLiteral("OK"), callId) };
}

QString DemoService::otherParty(const QString &callId, const QString &user)
{
    std::lock_guard lock(m_eventLock);
    const auto it = m_calls.find(callId);
    if (it == m_calls.end() || !it->accepted)
        return {};
    // Each text or hang on an accepted call refreshes touched, so an active call is not forgotten
    // as idle.
    it->touched = std::chrono::steady_clock::now();
    // The comparison ignores letter case on both sides, and a user who is neither party gets an
    // empty result.
    if (it->caller.compare(user, Qt::CaseInsensitive) == 0)
        return it->callee;
    if (it->callee.compare(user, Qt::CaseInsensitive) == 0)
        return it->caller;
    return {};
}

DemoService::Reply DemoService::callNewText(const Fields &f, bool signedIn)
{
    if (!signedIn)
        return { 200, replyPage(QStringLiteral("Not allowed"), notSignedIn) };
    const QString other = otherParty(f.value(6), f.value(2));
    if (other.isEmpty())
        return { 200, replyPage(QStringLiteral("No such call"), f.value(6)) };
    push(other, QStringLiteral("Text"), f.value(5));
    return { 200, replyPage(QStringLiteral("OK"), QString()) };
}

DemoService::Reply DemoService::hang(const Fields &f, bool signedIn)
{
    if (!signedIn)
        return { 200, replyPage(QStringLiteral("Not allowed"), notSignedIn) };
    const QString callId = f.value(6);
    const QString other = otherParty(callId, f.value(2));
    if (other.isEmpty())
        return { 200, replyPage(QStringLiteral("No such call"), callId) };
    {
        std::lock_guard lock(m_eventLock);
        // The lock is taken again because otherParty released it; removing an id that is already
        // gone does nothing.
        m_calls.remove(callId);
    }
    push(other, QStringLiteral("Hang Call"), callId);
    return { 200, replyPage(QStringLiteral("OK"), QString()) };
}

void DemoService::realtime(const Fields &f, bool signedIn, Done done)
{
    // A poll with a wrong account is answered at once, so it holds nothing on the service.
    if (!signedIn) {
        done({ 200, QString() });
        return;
    }
    const QString user = f.value(2).toLower();
    std::optional<Event> event;
    Done replaced;
    bool waits = false;
    {
        std::lock_guard lock(m_eventLock);
        const auto queue = m_events.find(user);
        // A queued event is handed out before any waiting, one event per poll.
        if (queue != m_events.end() && !queue->empty()) {
            event = queue->front();
            queue->pop_front();
        } else if (!m_stopping) {
            // One waiting poll per user: a newer one ends the older.
            const auto older = m_polls.find(user);
            if (older != m_polls.end())
                replaced = std::move(older->done);
            // The deadline is now plus the poll wait; the timer thread answers the poll with an
            // empty page once it passes.
            m_polls.insert(
                user, { std::move(done), std::chrono::steady_clock::now() + m_pollWait });
            waits = true;
        }
    }
    // Wakes the timer thread so this poll's deadline enters its next sleep.
    if (waits)
        m_pollsChanged.notify_all();
    if (replaced)
        replaced({ 200, QString() });
    // Exactly one path answers done: the event now, an empty page now when shutting down, or later
    // through push, a newer poll, the timer or shutdown.
    if (event)
        done({ 200, replyPage(event->m, event->m2) });
    else if (!waits)
        done({ 200, QString() });
}
