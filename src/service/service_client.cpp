/*
 * Sends the service's form requests and its long real-time poll over two separate connections.
 * SendServiceRequest builds the form and posts it on a worker thread from m_transfers, while the
 * caller waits in a local event loop that drops user input. The poll runs on another thread and
 * never reads settings or the language itself. It posts from a PollIdentity snapshot guarded by
 * m_pollLock, which the user-interface thread refreshes when the credentials, the language
 * provider or the language change, and before each request. shutdown sets a flag that silences and
 * refuses later requests, then aborts both connections.
 */
#include "service_client.h"

#include "dialogs.h"
#include "language_state.h"
#include "service_settings.h"
#include "translator.h"
#include "user_input.h"
#include "win1252.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace {
const QString realtimeOperation = QStringLiteral("REALTIME");
const QString sendSmsOperation = QStringLiteral("SEND SMS");
const QByteArray formType = "application/x-www-form-urlencoded";
const QByteArray acceptHeader = "Accept: text/html, */*";

// Asking again changes nothing on the service for these.
HttpConnection::Repeat repeatOf(const QString &operation)
{
    // Any operation not listed here, "SEND SMS" included, counts as harmful.
    static const QStringList readOnly { realtimeOperation, QStringLiteral("SMS COST"), QStringLiteral("LOGIN"),
        QStringLiteral("Exists Sendalix") };
    return readOnly.contains(operation) ? HttpConnection::Repeat::Harmless : HttpConnection::Repeat::Harmful;
}

// Swallows the user's input while a request runs. Deferring it instead would replay every click
// made meanwhile (a second "Send Message") once the request ends.
class UserInputDrop : public QObject {
public:
    UserInputDrop() { QCoreApplication::instance()->installEventFilter(this); }
    ~UserInputDrop() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    // Returning true stops only user input; paint and close events still reach their windows.
    bool eventFilter(QObject *, QEvent *event) override { return IsUserInput(event->type()); }
};
}

ServiceClient::ServiceClient()
    : m_language([] { return LanguageState::instance().currentLanguage(); })
{
    m_request.setUserAgent(QStringLiteral("Sendalix SMS Sender"));
    m_request.setTransferTimeoutMs(requestTimeoutMs);
    m_realtime.setReadTimeoutMs(0);
    m_realtime.setTransferTimeoutMs(pollTimeoutMs);
    // A host that never answers the connection attempt is given up after this long.
    m_request.setConnectTimeoutMs(connectTimeoutMs);
    m_realtime.setConnectTimeoutMs(connectTimeoutMs);
    m_transfers.setMaxThreadCount(4);
    // The poll sends the language too; it reads it only from the copy made here.
    m_languageListener = LanguageState::instance().addLanguageListener([this] { refreshPollIdentity(); });
    refreshPollIdentity();
}

ServiceClient::~ServiceClient()
{
    // The listener goes first, so no refresh runs during destruction; the aborts end running
    // transfers, so waitForDone does not wait out a full timeout.
    LanguageState::instance().removeLanguageListener(m_languageListener);
    m_request.abort();
    m_realtime.abort();
    m_transfers.waitForDone();
}

void ServiceClient::setLanguageProvider(std::function<QString()> provider)
{
    m_language = std::move(provider);
    refreshPollIdentity();
}

void ServiceClient::setBusyHandler(std::function<void(bool)> handler)
{
    m_busy = std::move(handler);
}

void ServiceClient::setPollCredentials(const QString &user, const QString &password)
{
    {
        std::lock_guard lock(m_pollLock);
        m_poll.user = user;
        m_poll.password = password;
    }
    refreshPollIdentity();
}

QString ServiceClient::currentLanguage() const
{
    // An empty provider falls back to "English".
    return m_language ? m_language() : QStringLiteral("English");
}

QString ServiceClient::requestUrl()
{
    return ServiceSettings::baseUrl() + QStringLiteral("/dllFunctionAsp.html");
}

void ServiceClient::refreshPollIdentity()
{
    // Settings and language are read here, on the user-interface thread, never by the poller.
    const QString language = currentLanguage();
    const QString url = requestUrl();
    const QString extraCaFile = ServiceSettings::extraCaFile();
    const QString passPhrase = ServiceSettings::tlsPassPhrase();
    // A refused address leaves the poll with none, so it fails like an unreachable service.
    const bool allowed = ServiceSettings::addressAllowed(url);
    std::lock_guard lock(m_pollLock);
    m_poll.language = language;
    m_poll.url = allowed ? url : QString();
    m_poll.extraCaFile = extraCaFile;
    m_poll.passPhrase = passPhrase;
}

ServiceClient::Result ServiceClient::toResult(const HttpConnection::Response &response)
{
    Result result;
    result.failure = response.failure;
    result.maybeDelivered = response.maybeDelivered;
    // failure and maybeDelivered are kept even without a reply, so failureMessage can classify the
    // failure.
    if (!response.ok)
        return result;
    result.ok = true;
    result.body = Win1252::decode(response.body);
    result.contentType = response.contentType;
    return result;
}

QString ServiceClient::failureMessage(const Result &result, const QString &operation)
{
    using Failure = HttpConnection::Failure;
    // maybeDelivered changes the message only for "SEND SMS"; a timed-out "SMS COST" still gets
    // noAnswerInTimeMessage.
    if (result.maybeDelivered && operation == sendSmsOperation)
        return maybeSentMessage;
    switch (result.failure) {
    case Failure::Certificate:
        return certificateFailedMessage;
    case Failure::TimedOut:
        return noAnswerInTimeMessage;
    case Failure::TooLarge:
    case Failure::Connection:
    case Failure::HttpStatus:
        return serviceFailedMessage;
    default:
        return connectionFailedMessage;
    }
}

HttpConnection::Response ServiceClient::postWhileWaiting(
    const QString &url, const QByteArray &body, HttpConnection::Repeat repeat)
{
    // The url and body are captured by value because the lambda runs on a pool thread.
    auto transfer = [this, url, body, repeat] { return m_request.post(url, body, formType, { acceptHeader }, repeat); };
    // Without an application there is no event loop to wait in, so the post runs on the calling
    // thread.
    if (!QCoreApplication::instance())
        return transfer();

    QEventLoop loop;
    QFutureWatcher<HttpConnection::Response> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(&m_transfers, transfer));
    // A transfer that has already ended skips the loop entirely.
    if (!watcher.isFinished()) {
        // Closing the window still gets through, so shutdown() can end the wait at once.
        const UserInputDrop dropInput;
        loop.exec();
    }
    return watcher.result();
}

ServiceClient::Result ServiceClient::SendServiceRequest(const QString &operation, const ServiceArgs &args)
{
    // After shutdown a default Result comes back at once, with no cursor change and no message.
    if (m_shutDown)
        return {};
    // The real-time poll stays silent: no wait cursor and no message.
    const bool visible = operation != realtimeOperation;
    if (visible && m_busy)
        m_busy(true);
    Result result;
    try {
        // This keeps the poll's copy in step with the settings this request uses.
        refreshPollIdentity();
        const QString url = requestUrl();
        // With a refused address, result stays default with Failure::None, so the user sees
        // connectionFailedMessage.
        if (ServiceSettings::addressAllowed(url)) {
            const QByteArray body = BuildServiceForm(operation, args, currentLanguage());
            // These are set on every request because the settings can change between requests.
            m_request.setReadTimeoutMs(requestReadTimeoutMs);
            m_request.setExtraCaFile(ServiceSettings::extraCaFile());
            m_request.setKeyPassPhrase(ServiceSettings::tlsPassPhrase());
            result = toResult(postWhileWaiting(url, body, repeatOf(operation)));
        }
    } catch (...) {
        // Any exception becomes a default failed Result and is reported as a connection failure.
        result = Result();
    }
    if (visible) {
        if (m_busy)
            m_busy(false);
        // After shutdown the abort's failure is not shown.
        if (!result.ok && !m_shutDown)
            ShowMessage(Translate(failureMessage(result, operation)));
    }
    return result;
}

ServiceClient::Result ServiceClient::PollRealtimeEvents()
{
    try {
        PollIdentity identity;
        {
            std::lock_guard lock(m_pollLock);
            // The copy is made under the lock and the post runs without it, so a credential change
            // during a poll applies from the next poll on.
            identity = m_poll;
        }
        // An empty url means the address was refused; the poll fails silently, as it would against
        // an unreachable service.
        if (identity.url.isEmpty())
            return {};
        m_realtime.setExtraCaFile(identity.extraCaFile);
        m_realtime.setKeyPassPhrase(identity.passPhrase);
        const QByteArray body = BuildRealtimeForm(identity.user, identity.password, identity.language);
        return toResult(
            m_realtime.post(identity.url, body, formType, { acceptHeader }, HttpConnection::Repeat::Harmless));
    } catch (...) {
        return {};
    }
}

void ServiceClient::stopRealtime()
{
    m_realtime.abort();
}

void ServiceClient::shutdown()
{
    // The flag is set before the aborts, so a request woken by them shows no message.
    m_shutDown = true;
    m_request.abort();
    m_realtime.abort();
}
