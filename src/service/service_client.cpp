#include "service_client.h"

#include "dialogs.h"
#include "language_state.h"
#include "service_settings.h"
#include "win1252.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace {
const QString realtimeOperation = QStringLiteral("REALTIME");
const QByteArray formType = "application/x-www-form-urlencoded";
const QByteArray acceptHeader = "Accept: text/html, */*";
}

ServiceClient::ServiceClient()
    : m_language([] { return LanguageState::instance().currentLanguage(); })
{
    m_request.setUserAgent(QStringLiteral("Sendalix SMS Sender"));
    m_realtime.setReadTimeoutMs(0);
    // A host that never answers the connection attempt is given up after this long.
    m_request.setConnectTimeoutMs(connectTimeoutMs);
    m_realtime.setConnectTimeoutMs(connectTimeoutMs);
    m_transfers.setMaxThreadCount(4);
    refreshPollIdentity();
}

ServiceClient::~ServiceClient()
{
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
    std::lock_guard lock(m_pollLock);
    m_poll.language = language;
    m_poll.url = url;
    m_poll.extraCaFile = extraCaFile;
    m_poll.passPhrase = passPhrase;
}

ServiceClient::Result ServiceClient::toResult(const HttpConnection::Response &response)
{
    Result result;
    if (!response.ok)
        return result;
    result.ok = true;
    result.body = Win1252::decode(response.body);
    result.contentType = response.contentType;
    return result;
}

HttpConnection::Response ServiceClient::postWhileWaiting(const QByteArray &body)
{
    const QString url = requestUrl();
    auto transfer = [this, url, body] { return m_request.post(url, body, formType, { acceptHeader }); };
    if (!QCoreApplication::instance())
        return transfer();

    QEventLoop loop;
    QFutureWatcher<HttpConnection::Response> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(&m_transfers, transfer));
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return watcher.result();
}

ServiceClient::Result ServiceClient::SendServiceRequest(const QString &operation, const ServiceArgs &args)
{
    const bool visible = operation != realtimeOperation;
    if (visible && m_busy)
        m_busy(true);
    Result result;
    try {
        refreshPollIdentity();
        const QByteArray body = BuildServiceForm(operation, args, currentLanguage());
        m_request.setReadTimeoutMs(requestReadTimeoutMs);
        m_request.setExtraCaFile(ServiceSettings::extraCaFile());
        m_request.setKeyPassPhrase(ServiceSettings::tlsPassPhrase());
        result = toResult(postWhileWaiting(body));
    } catch (...) {
        result = Result();
    }
    if (visible) {
        if (m_busy)
            m_busy(false);
        if (!result.ok)
            ShowMessage(connectionFailedMessage);
    }
    return result;
}

ServiceClient::Result ServiceClient::PollRealtimeEvents()
{
    try {
        PollIdentity identity;
        {
            std::lock_guard lock(m_pollLock);
            identity = m_poll;
        }
        m_realtime.setExtraCaFile(identity.extraCaFile);
        m_realtime.setKeyPassPhrase(identity.passPhrase);
        const QByteArray body = BuildRealtimeForm(identity.user, identity.password, identity.language);
        return toResult(m_realtime.post(identity.url, body, formType, { acceptHeader }));
    } catch (...) {
        return {};
    }
}

void ServiceClient::stopRealtime()
{
    m_realtime.abort();
}
