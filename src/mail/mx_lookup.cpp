/*
 * Looks up mail exchangers or IPv4 addresses with c-ares, driving each query on the calling thread
 * with select until the callback fills an Answer, the deadline passes or the cancel flag is set.
 * Each query gets its own channel, pointed at the configured server when one is set. candidates
 * asks for MX records and, when the domain answers with none, asks for A records under the same
 * deadline. Name-not-found and no-data answers count as empty results; any other failure gives
 * nullopt.
 */
#include "mx_lookup.h"

#include <algorithm>
#include <ares.h>
#include <mutex>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/select.h>
#endif

namespace {

constexpr int classInternet = 1;
constexpr int recordTypeMx = 15;
// c-ares statuses are zero or positive, so -1 marks a query whose callback has not run yet.
constexpr int statusNoAnswer = -1;
// One try waits this long before the next server or retry; the whole look-up has its own deadline.
constexpr int tryTimeoutMs = 3000;
constexpr int tries = 3;
constexpr long pollSliceUs = 100 * 1000;

void initialiseLibrary()
{
    static std::once_flag once;
    // ares_library_init runs once per process, whichever thread looks up first.
    std::call_once(once, [] { ares_library_init(ARES_LIB_INIT_ALL); });
}

struct Answer {
    int type = 0;
    int status = statusNoAnswer;
    QStringList records;
};

void collectMx(Answer &answer, const unsigned char *reply, int length)
{
    ares_mx_reply *mx = nullptr;
    if (ares_parse_mx_reply(reply, length, &mx) != ARES_SUCCESS) {
        answer.status = ARES_EBADRESP;
        return;
    }
    // Most preferred (lowest value) first; equals keep the answer's order.
    std::vector<std::pair<unsigned short, QString>> exchangers;
    for (const ares_mx_reply *record = mx; record; record = record->next)
        exchangers.emplace_back(record->priority, QString::fromUtf8(record->host).toLower());
    ares_free_data(mx);
    std::stable_sort(exchangers.begin(), exchangers.end(),
        [](const auto &one, const auto &other) { return one.first < other.first; });
    for (const auto &exchanger : exchangers)
        answer.records << exchanger.second;
}

void collectA(Answer &answer, const unsigned char *reply, int length)
{
    // At most 32 addresses are kept; count goes in as the array's size and comes back as the
    // number filled.
    ares_addrttl entries[32];
    int count = 32;
    if (ares_parse_a_reply(reply, length, nullptr, entries, &count) != ARES_SUCCESS) {
        answer.status = ARES_EBADRESP;
        return;
    }
    for (int i = 0; i < count; ++i) {
        char text[64] = {};
        if (ares_inet_ntop(AF_INET, &entries[i].ipaddr, text, sizeof text))
            answer.records << QString::fromLatin1(text);
    }
}

// c-ares calls this from ares_process on the looking-up thread; nothing may leave it by throwing.
void onAnswer(void *context, int status, int, unsigned char *reply, int length) noexcept
{
    auto &answer = *static_cast<Answer *>(context);
    try {
        answer.status = status;
        if (status != ARES_SUCCESS)
            return;
        if (answer.type == recordTypeMx)
            collectMx(answer, reply, length);
        else
            collectA(answer, reply, length);
    } catch (...) {
        // An exception while collecting, such as a failed allocation, ends the look-up as
        // ARES_ENOMEM, which query turns into nullopt.
        answer.status = ARES_ENOMEM;
    }
}

class Channel {
public:
    Channel()
    {
        initialiseLibrary();
        ares_options options = {};
        options.timeout = tryTimeoutMs;
        options.tries = tries;
        m_ok = ares_init_options(&m_channel, &options, ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES) == ARES_SUCCESS;
    }
    ~Channel()
    {
        if (m_ok)
            ares_destroy(m_channel);
    }
    Channel(const Channel &) = delete;
    Channel &operator=(const Channel &) = delete;

    bool ok() const { return m_ok; }
    ares_channel get() const { return m_channel; }

private:
    ares_channel m_channel = nullptr;
    bool m_ok = false;
};

QByteArray serverList(const MxLookup::Server &server)
{
    const QByteArray address = server.address.toLatin1();
    // An IPv6 address is bracketed so its colons are not read as the port separator: "::1" and 53
    // give "[::1]:53".
    const QByteArray host = address.contains(':') ? '[' + address + ']' : address;
    return host + ':' + QByteArray::number(server.port);
}

}

MxLookup::MxLookup(Server server, std::chrono::milliseconds deadline, const std::atomic<bool> *cancel)
    : m_server(std::move(server))
    , m_deadline(deadline)
    , m_cancel(cancel)
{
}

std::optional<QStringList> MxLookup::candidates(const QString &domain) const
{
    const Deadline deadline = std::chrono::steady_clock::now() + m_deadline;
    const std::optional<QStringList> exchangers = query(domain, RecordType::MX, deadline);
    // A failed MX look-up or one with exchangers ends here; only an empty MX answer falls back to
    // the domain's own A records.
    if (!exchangers || !exchangers->isEmpty())
        return exchangers;
    return query(domain, RecordType::A, deadline);
}

bool MxLookup::isAddress(const QString &text)
{
    const QByteArray latin = text.toLatin1();
    unsigned char buffer[16];
    return ares_inet_pton(AF_INET, latin.constData(), buffer) == 1
        || ares_inet_pton(AF_INET6, latin.constData(), buffer) == 1;
}

std::optional<QStringList> MxLookup::addresses(const QString &host) const
{
    return query(host, RecordType::A, std::chrono::steady_clock::now() + m_deadline);
}

std::optional<QStringList> MxLookup::query(const QString &name, RecordType type, Deadline deadline) const
{
    // Declared first so that it outlives the channel, whose end still reports to it.
    Answer answer;
    answer.type = int(type);
    Channel channel;
    if (!channel.ok())
        return std::nullopt;
    if (!m_server.address.isEmpty()
        && ares_set_servers_ports_csv(channel.get(), serverList(m_server).constData()) != ARES_SUCCESS)
        return std::nullopt;
    ares_query(channel.get(), name.toUtf8().constData(), classInternet, int(type), onAnswer, &answer);
    while (answer.status == statusNoAnswer) {
        const bool cancelled = m_cancel && m_cancel->load();
        if (cancelled || std::chrono::steady_clock::now() >= deadline) {
            // ares_cancel runs the callback with a cancel status, so the switch below yields
            // nullopt.
            ares_cancel(channel.get());
            break;
        }
        fd_set readable;
        fd_set writable;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        const int count = ares_fds(channel.get(), &readable, &writable);
        // ares_fds returns one more than the highest socket it waits on; zero means no query is
        // pending, and a status still at -1 then ends as nullopt.
        if (count == 0)
            break;
        timeval slice = { 0, pollSliceUs };
        timeval wait = {};
        // ares_timeout gives the shorter of the 100 ms slice and c-ares's own next timeout, so
        // cancel and deadline are checked at least once per slice.
        timeval *timeout = ares_timeout(channel.get(), &slice, &wait);
        select(count, &readable, &writable, nullptr, timeout);
        ares_process(channel.get(), &readable, &writable);
    }
    // ENODATA and ENOTFOUND reach here with no records collected, so they return an empty list.
    switch (answer.status) {
    case ARES_SUCCESS:
    case ARES_ENODATA:
    case ARES_ENOTFOUND:
        return answer.records;
    default:
        return std::nullopt;
    }
}
