#pragma once

#include "mail_message.h"

#include <QDateTime>
#include <curl/curl.h>

// A mail message as libcurl sends it over SMTP: the envelope recipients, the message headers and
// the MIME parts (the text, then one part per attachment read from its file while sending).
// Built for one transfer handle; frees what it built.
class MimeMessage {
public:
    MimeMessage(CURL *handle, const MailMessage &message, const QDateTime &date);
    ~MimeMessage();
    MimeMessage(const MimeMessage &) = delete;
    MimeMessage &operator=(const MimeMessage &) = delete;

    // Empty when every part was built; else what went wrong (an attachment that cannot be read).
    const QString &error() const { return m_error; }
    curl_mime *mime() const { return m_mime; }
    curl_slist *headers() const { return m_headers; }
    curl_slist *envelopeRecipients() const { return m_recipients; }

private:
    void addText(const QString &body);
    void addAttachment(const QString &path);
    static curl_slist *append(curl_slist *list, const QByteArray &line);

    curl_mime *m_mime = nullptr;
    curl_slist *m_headers = nullptr;
    curl_slist *m_recipients = nullptr;
    QString m_error;
};
