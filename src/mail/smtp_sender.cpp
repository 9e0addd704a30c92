/*
 * Sends one MailMessage to one exchanger with a libcurl easy transfer. send builds a MimeMessage
 * on the handle, sets the SMTP options and installs callbacks that share one Exchange: the
 * progress callback reports bytes and aborts on cancel, the socket callbacks register each
 * connection with DeliveryProgress, and the debug callback reads protocol lines to record refused
 * recipients and whether the exchanger asked for the content. The transfer's result, the error
 * text and the cancel flag are then mapped to a Failure.
 */
#include "smtp_sender.h"

#include "mime_message.h"

#include <algorithm>
#include <curl/curl.h>
#include <memory>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

constexpr long connectTimeoutMs = 15000;

#if LIBCURL_VERSION_NUM >= 0x080200
// The option that lets the transfer go on when some RCPT commands are refused has a different name
// in libcurl releases before the one checked here.
constexpr CURLoption allowRefusedRecipients = CURLOPT_MAIL_RCPT_ALLOWFAILS;
#else
constexpr CURLoption allowRefusedRecipients = CURLOPT_MAIL_RCPT_ALLLOWFAILS;
#endif

void initialiseCurlOnce()
{
    // A function-local static is initialised once, even with concurrent callers, so
    // curl_global_init runs a single time.
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)result;
}

// What libcurl's callbacks share with the exchange.
struct Exchange {
    DeliveryProgress &progress;
    QByteArray pendingRecipient; // the RCPT whose answer is awaited
    QStringList refused;
    bool messageGoingOut = false; // the exchanger asked for the message's content
};

// libcurl calls these from the transfer; nothing may leave them by throwing.
int onProgress(void *context, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded) noexcept
{
    auto &progress = static_cast<Exchange *>(context)->progress;
    progress.sent = qint64(uploaded);
    progress.total = qint64(uploadTotal);
    // A non-zero return aborts the transfer; failureOf then reports Cancelled because it checks
    // the cancel flag first.
    return progress.cancel.load() ? 1 : 0;
}

curl_socket_t onOpenSocket(void *context, curlsocktype, curl_sockaddr *address) noexcept
{
    auto &progress = static_cast<Exchange *>(context)->progress;
    const curl_socket_t socket = ::socket(address->family, address->socktype, address->protocol);
    // Each opened socket is handed to the progress, which hears of it again through
    // forgetConnection when libcurl closes it.
    if (socket != CURL_SOCKET_BAD)
        progress.watchConnection(qintptr(socket));
    return socket;
}

int onCloseSocket(void *context, curl_socket_t socket) noexcept
{
    static_cast<Exchange *>(context)->progress.forgetConnection(qintptr(socket));
#ifdef _WIN32
    return ::closesocket(socket);
#else
    return ::close(socket);
#endif
}

// Pairs each RCPT command with the exchanger's final answer to it.
int onProtocolLine(CURL *, curl_infotype type, char *data, size_t size, void *context) noexcept
{
    auto &exchange = *static_cast<Exchange *>(context);
    try {
        const QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
        if (type == CURLINFO_HEADER_OUT) {
            exchange.pendingRecipient.clear();
            if (line.startsWith("RCPT TO:"))
                exchange.pendingRecipient = line.mid(8);
        } else if (type == CURLINFO_HEADER_IN && line.startsWith("354")) {
            exchange.messageGoingOut = true;
        } else if (type == CURLINFO_HEADER_IN && !exchange.pendingRecipient.isEmpty() && line.size() >= 3
            && (line.size() == 3 || line[3] != '-')) {
            if (line[0] == '4' || line[0] == '5') {
                QByteArray address = exchange.pendingRecipient;
                if (address.startsWith('<') && address.endsWith('>'))
                    address = address.mid(1, address.size() - 2);
                exchange.refused << QString::fromUtf8(address) + QStringLiteral(": ")
                        + QString::fromUtf8(line);
            }
            exchange.pendingRecipient.clear();
        }
    } catch (...) {
        exchange.pendingRecipient.clear();
    }
    return 0;
}

SmtpSender::Failure failureOf(CURLcode result, bool cancelled, const QString &reason)
{
    // Cancel comes first, since the abort it causes surfaces as an ordinary libcurl error.
    if (cancelled)
        return SmtpSender::Failure::Cancelled;
    // libcurl words an exchanger's refusal of a command as "MAIL failed: 550" and the like.
    if (reason.contains(QLatin1String(" failed: ")))
        return SmtpSender::Failure::Refused;
    switch (result) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
        return SmtpSender::Failure::Unreachable;
    case CURLE_OPERATION_TIMEDOUT:
        return SmtpSender::Failure::NoAnswer;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return SmtpSender::Failure::Broken;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_LOGIN_DENIED:
        return SmtpSender::Failure::Refused;
    default:
        return SmtpSender::Failure::Other;
    }
}

struct HandleFree {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};

struct ListFree {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

}

SmtpSender::SmtpSender(std::chrono::milliseconds deadline, DeliveryProgress &progress)
    : m_deadline(deadline)
    , m_progress(progress)
{
}

SmtpSender::Outcome SmtpSender::send(
    const Target &target, const MailMessage &message, const QDateTime &date) const
{
    initialiseCurlOnce();
    // Declared before the handle so it outlives the handle's clean-up, during which libcurl may
    // still call the close-socket callback.
    Exchange exchange { m_progress, {}, {} };
    const std::unique_ptr<CURL, HandleFree> handle(curl_easy_init());
    if (!handle)
        return { Failure::Other, QStringLiteral("no transfer handle"), {}, false };
    CURL *curl = handle.get();
    const MimeMessage mime(curl, message, date);
    // An unreadable attachment stops the send before any connection is made.
    if (!mime.error().isEmpty())
        return { Failure::Other, mime.error(), {}, false };

    const QByteArray host = target.host.toLower().toUtf8();
    const QByteArray url = "smtp://" + host + ':' + QByteArray::number(target.port);
    std::unique_ptr<curl_slist, ListFree> resolve;
    if (!target.address.isEmpty()) {
        const QByteArray entry
            = host + ':' + QByteArray::number(target.port) + ':' + target.address.toLatin1();
        resolve.reset(curl_slist_append(nullptr, entry.constData()));
    }
    const QByteArray sender = '<' + message.sender.toUtf8() + '>';
    char error[CURL_ERROR_SIZE] = {};
    // The server-response timeout takes whole seconds and at least one: 90000 ms gives 90, and 400
    // ms gives 1.
    const long deadlineSeconds = std::max<long>(1, long(m_deadline.count() / 1000));

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve.get());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, sender.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, mime.envelopeRecipients());
    curl_easy_setopt(curl, allowRefusedRecipients, 1L);
    // For SMTP, CURLOPT_HTTPHEADER carries the message's top-level headers.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, mime.headers());
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.mime());
    // Stops libcurl from using signals for its timeouts, as it must when it runs off the main
    // thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(m_deadline.count()));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, deadlineSeconds);
    // The progress callback runs only with NOPROGRESS off.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, onOpenSocket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, onCloseSocket);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, &exchange);
    // The debug callback receives protocol lines only in verbose mode.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, onProtocolLine);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);

    m_progress.sent = 0;
    m_progress.total = 0;
    const CURLcode result = curl_easy_perform(curl);
    // The clean-up would say QUIT on a connection kept open and wait for the answer as long as
    // for the message's; the message's fate is known by now.
    m_progress.endConnection();
    Outcome outcome;
    outcome.refused = exchange.refused;
    outcome.messageGoingOut = exchange.messageGoingOut;
    if (result == CURLE_OK)
        return outcome;
    // When libcurl filled the error buffer, its text is more specific than the code's generic
    // description.
    outcome.reason = QString::fromUtf8(error[0] ? error : curl_easy_strerror(result));
    outcome.failure = failureOf(result, m_progress.cancel, outcome.reason);
    return outcome;
}
