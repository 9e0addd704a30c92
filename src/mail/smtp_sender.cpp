#include "smtp_sender.h"

#include "mime_message.h"

#include <curl/curl.h>
#include <memory>

namespace {

constexpr long connectTimeoutMs = 15000;

void initialiseCurlOnce()
{
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)result;
}

// libcurl calls this from the transfer; nothing may leave it by throwing.
int onProgress(void *context, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded) noexcept
{
    auto &progress = *static_cast<DeliveryProgress *>(context);
    progress.sent = qint64(uploaded);
    progress.total = qint64(uploadTotal);
    return progress.cancel.load() ? 1 : 0;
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

QString SmtpSender::send(const Target &target, const MailMessage &message, const QDateTime &date) const
{
    initialiseCurlOnce();
    const std::unique_ptr<CURL, HandleFree> handle(curl_easy_init());
    if (!handle)
        return QStringLiteral("no transfer handle");
    CURL *curl = handle.get();
    const MimeMessage mime(curl, message, date);
    if (!mime.error().isEmpty())
        return mime.error();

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

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve.get());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, sender.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, mime.envelopeRecipients());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, mime.headers());
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.mime());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(m_deadline.count()));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_progress);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);

    m_progress.sent = 0;
    m_progress.total = 0;
    const CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_OK)
        return {};
    return QString::fromUtf8(error[0] ? error : curl_easy_strerror(result));
}
