#include "fake_service.h"

#include "win1252.h"

#include <httplib.h>

FakeService::FakeService()
    : m_server(std::make_unique<httplib::Server>())
{
    setResponder(nullptr);
    m_server->Post("/dllFunctionAsp.html", [this](const httplib::Request &httpRequest, httplib::Response &response) {
        Request request;
        request.at = std::chrono::steady_clock::now();
        for (const auto &[name, value] : httpRequest.params)
            request.fields.insert(QString::fromStdString(name), Win1252::decode(QByteArray::fromStdString(value)));
        const QString operation = request.fields.value(QStringLiteral("h1"));
        std::unique_lock lock(m_lock);
        // Once closing, or after 500 recorded requests, answers 503 without recording.
        if (m_closing || m_requests.size() >= maxRequests) {
            response.status = 503;
            return;
        }
        // index counts earlier requests of the same operation: after REALTIME, SMS COST, REALTIME,
        // the next REALTIME gets 2; clearRequests starts the counts again.
        int index = 0;
        for (const Request &earlier : m_requests)
            index += earlier.fields.value(QStringLiteral("h1")) == operation ? 1 : 0;
        m_requests << request;
        m_changed.notify_all();
        const Answer answer = m_responder(request, index);
        if (answer.hold)
            m_changed.wait_for(lock, longestHold, [this] { return m_closing; });
        response.status = answer.status;
        const QByteArray body = Win1252::encode(answer.body);
        response.set_content(body.constData(), size_t(body.size()), "text/html; charset=windows-1252");
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    // The thread only starts when a port was bound; otherwise listening() is false.
    if (m_port > 0)
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
}

FakeService::~FakeService()
{
    {
        std::lock_guard lock(m_lock);
        m_closing = true;
        m_changed.notify_all();
    }
    // The lock is released first, so held handlers can wake, finish and let the server stop.
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString FakeService::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void FakeService::setResponder(Responder responder)
{
    std::lock_guard lock(m_lock);
    m_responder = responder ? std::move(responder) : [](const Request &request, int) {
        Answer answer;
        answer.hold = request.fields.value(QStringLiteral("h1")) == u"REALTIME";
        answer.body = page({}, {});
        return answer;
    };
}

QList<FakeService::Request> FakeService::requests(const QString &operation) const
{
    std::lock_guard lock(m_lock);
    QList<Request> found;
    for (const Request &request : m_requests) {
        // An empty operation selects every request.
        if (operation.isEmpty() || request.fields.value(QStringLiteral("h1")) == operation)
            found << request;
    }
    return found;
}

bool FakeService::waitForRequests(const QString &operation, int count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, timeout, [&] {
        int seen = 0;
        for (const Request &request : m_requests)
            seen += request.fields.value(QStringLiteral("h1")) == operation ? 1 : 0;
        return seen >= count;
    });
}

void FakeService::clearRequests()
{
    std::lock_guard lock(m_lock);
    m_requests.clear();
}

QString FakeService::page(const QString &m, const QString &m2)
{
    return QStringLiteral("<html><body>m=\"%1\" m2=\"%2\" s=\"\"</body></html>").arg(m, m2);
}
