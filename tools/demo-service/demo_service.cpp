#include "demo_service.h"

#include "form_data.h"
#include "sms_prices.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <cstdio>

namespace {

QString quoted(QString value)
{
    // A double quote would end the value early in the client's reader.
    return value.replace(u'"', QChar(0x201D));
}

void logLine(const QString &operation, const QString &user, const QString &outcome)
{
    // Never the password or the message text.
    std::fprintf(stderr, "%s %s user=\"%s\": %s\n",
        qPrintable(QDateTime::currentDateTime().toString(Qt::ISODate)), qPrintable(operation),
        qPrintable(user), qPrintable(outcome));
}

const QString notSignedIn = QStringLiteral("User name and password are not valid.");

}

DemoService::DemoService(const QString &dataFolder, std::chrono::milliseconds pollWait)
    : m_folder(dataFolder)
    , m_pollWait(pollWait)
    , m_accounts(dataFolder)
{
}

QString DemoService::replyPage(const QString &m, const QString &m2, const QString &s)
{
    return QStringLiteral("<html><head><title>Sendalix</title></head><body>\r\n"
                          "m=\"%1\" m2=\"%2\" s=\"%3\"\r\n</body></html>\r\n")
        .arg(quoted(m), quoted(m2), quoted(s));
}

void DemoService::shutdown()
{
    std::lock_guard lock(m_eventLock);
    m_stopping = true;
    m_eventArrived.notify_all();
}

DemoService::Reply DemoService::handle(const QByteArray &body)
{
    const auto fields = DecodeServiceForm(body);
    if (!fields)
        return { 400, QStringLiteral("Malformed request: expected a form of fields h1 to h16.") };
    const QString operation = fields->value(1);
    using Handler = Reply (DemoService::*)(const Fields &);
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
        { QStringLiteral("REALTIME"), &DemoService::realtime },
    };
    if (operation == u"Accept Call" || operation == u"Refuse Call")
        return answerCall(*fields, operation == u"Accept Call");
    const auto handler = handlers.find(operation);
    if (handler == handlers.end())
        return { 400, QStringLiteral("Unknown operation.") };
    return (this->*handler.value())(*fields);
}

bool DemoService::signedIn(const Fields &f) const
{
    return m_accounts.verify(f.value(2), f.value(3));
}

DemoService::Reply DemoService::login(const Fields &f)
{
    const bool ok = signedIn(f);
    logLine(QStringLiteral("LOGIN"), f.value(2), ok ? QStringLiteral("accepted") : QStringLiteral("refused"));
    if (!ok)
        return { 200, replyPage(QStringLiteral("Login failed"), notSignedIn) };
    return { 200,
        replyPage(QStringLiteral("Login OK"), QStringLiteral("Welcome to Sendalix, %1.").arg(f.value(2))) };
}

DemoService::Reply DemoService::sendPasswordByMail(const Fields &f)
{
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

DemoService::Reply DemoService::smsCost(const Fields &f)
{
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
    const QJsonObject line { { "time", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) },
        { "user", f.value(2) }, { "sender", f.value(5) }, { "prefix", f.value(6) }, { "number", f.value(7) },
        { "text", f.value(8) } };
    std::lock_guard lock(m_outboxLock);
    QFile file(QDir(m_folder).filePath(QStringLiteral("outbox.jsonl")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    return file.write(bytes) == bytes.size() && file.flush();
}

DemoService::Reply DemoService::sendSms(const Fields &f)
{
    if (!signedIn(f)) {
        logLine(QStringLiteral("SEND SMS"), f.value(2), QStringLiteral("refused: not signed in"));
        return { 200, replyPage(QStringLiteral("Not sent"), notSignedIn) };
    }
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

DemoService::Reply DemoService::existsSendalix(const Fields &f)
{
    if (m_accounts.exists(f.value(5).trimmed()))
        return { 200, replyPage(QStringLiteral("Taken"), QStringLiteral("That name is ALREADY TAKEN.")) };
    return { 200, replyPage(QStringLiteral("Free"), QStringLiteral("That name is free.")) };
}

DemoService::Reply DemoService::createUser(const Fields &f)
{
    QString why;
    const bool created = m_accounts.create(f.value(2), f.value(3), f.value(9), &why);
    logLine(QStringLiteral("Create user"), f.value(2), created ? QStringLiteral("created") : why);
    if (!created)
        return { 200, replyPage(QStringLiteral("FAILED"), why) };
    return { 200,
        replyPage(QStringLiteral("Created"), QStringLiteral("Welcome to Sendalix, %1.").arg(f.value(2))) };
}

void DemoService::push(const QString &user, const QString &m, const QString &m2)
{
    std::lock_guard lock(m_eventLock);
    std::deque<Event> &queue = m_events[user.toLower()];
    if (queue.size() >= maxQueuedEvents)
        queue.pop_front();
    queue.push_back({ m, m2 });
    m_eventArrived.notify_all();
}

DemoService::Reply DemoService::call(const Fields &f)
{
    const QString caller = f.value(2);
    const QString callee = f.value(6).trimmed();
    if (!signedIn(f))
        return { 200, replyPage(QStringLiteral("Not allowed"), notSignedIn) };
    if (!m_accounts.exists(callee))
        return { 200, replyPage(QStringLiteral("Unknown user"), callee) };
    if (callee.compare(caller, Qt::CaseInsensitive) == 0)
        return { 200, replyPage(QStringLiteral("Not allowed"), QStringLiteral("You cannot call yourself.")) };
    const QString callId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    {
        std::lock_guard lock(m_eventLock);
        m_calls.insert(callId, { caller, callee, false });
    }
    push(callee, QStringLiteral("Answer Call"), callId + caller);
    logLine(QStringLiteral("CALL"), caller, QStringLiteral("ringing ") + callee);
    return { 200, replyPage(QString(), callee) };
}

DemoService::Reply DemoService::answerCall(const Fields &f, bool accept)
{
    const QString callId = f.value(5).left(36);
    QString caller;
    {
        std::lock_guard lock(m_eventLock);
        const auto it = m_calls.find(callId);
        if (it == m_calls.end() || it->accepted)
            return { 200, replyPage(QStringLiteral("No such call"), callId) };
        caller = it->caller;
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
    if (it->caller.compare(user, Qt::CaseInsensitive) == 0)
        return it->callee;
    if (it->callee.compare(user, Qt::CaseInsensitive) == 0)
        return it->caller;
    return {};
}

DemoService::Reply DemoService::callNewText(const Fields &f)
{
    if (!signedIn(f))
        return { 200, replyPage(QStringLiteral("Not allowed"), notSignedIn) };
    const QString other = otherParty(f.value(6), f.value(2));
    if (other.isEmpty())
        return { 200, replyPage(QStringLiteral("No such call"), f.value(6)) };
    push(other, QStringLiteral("Text"), f.value(5));
    return { 200, replyPage(QStringLiteral("OK"), QString()) };
}

DemoService::Reply DemoService::hang(const Fields &f)
{
    if (!signedIn(f))
        return { 200, replyPage(QStringLiteral("Not allowed"), notSignedIn) };
    const QString callId = f.value(6);
    const QString other = otherParty(callId, f.value(2));
    if (other.isEmpty())
        return { 200, replyPage(QStringLiteral("No such call"), callId) };
    {
        std::lock_guard lock(m_eventLock);
        m_calls.remove(callId);
    }
    push(other, QStringLiteral("Hang Call"), callId);
    return { 200, replyPage(QStringLiteral("OK"), QString()) };
}

DemoService::Reply DemoService::realtime(const Fields &f)
{
    // A poll with a wrong account waits like an empty one, so a client cannot spin on it.
    const bool valid = signedIn(f);
    const QString user = f.value(2).toLower();
    std::unique_lock lock(m_eventLock);
    const bool arrived = m_eventArrived.wait_for(
        lock, m_pollWait, [&] { return m_stopping || (valid && !m_events.value(user).empty()); });
    // Nothing to tell: an empty answer, which the client polls again after.
    if (!arrived || m_stopping || !valid)
        return { 200, QString() };
    std::deque<Event> &queue = m_events[user];
    const Event event = queue.front();
    queue.pop_front();
    return { 200, replyPage(event.m, event.m2) };
}
