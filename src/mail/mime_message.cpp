/*
 * Builds the libcurl structures for one SMTP transfer: the envelope recipients and the top-level
 * header lines as string lists, and a MIME tree with a quoted-printable text part followed by one
 * base64 part per attachment. Attachment files are only registered here; libcurl reads them while
 * sending. The destructor frees the tree and both lists.
 */
#include "mime_message.h"

#include "mime_header_text.h"

#include <QFile>
#include <QFileInfo>

MimeMessage::MimeMessage(CURL *handle, const MailMessage &message, const QDateTime &date)
    : m_mime(curl_mime_init(handle))
{
    QByteArrayList mailboxes;
    for (const MailRecipient &recipient : message.recipients) {
        mailboxes << MailboxHeader(recipient);
        m_recipients = append(m_recipients, '<' + recipient.address.toUtf8() + '>');
    }
    m_headers = append(m_headers, "Date: " + date.toString(Qt::RFC2822Date).toLatin1());
    m_headers = append(m_headers, "From: " + message.sender.toUtf8());
    // Every recipient goes into one To header, folded after each comma onto a continuation line.
    m_headers = append(m_headers, "To: " + mailboxes.join(",\r\n "));
    m_headers = append(m_headers, "Subject: " + EncodedHeaderText(message.subject));

    addText(message.body);
    for (const QString &path : message.attachments)
        addAttachment(path);
}

MimeMessage::~MimeMessage()
{
    curl_mime_free(m_mime);
    curl_slist_free_all(m_headers);
    curl_slist_free_all(m_recipients);
}

curl_slist *MimeMessage::append(curl_slist *list, const QByteArray &line)
{
    curl_slist *longer = curl_slist_append(list, line.constData());
    // curl_slist_append returns null when it cannot allocate; the throw reports that instead of
    // replacing the list built so far with null.
    if (!longer)
        throw std::bad_alloc();
    return longer;
}

void MimeMessage::addText(const QString &body)
{
    curl_mimepart *part = curl_mime_addpart(m_mime);
    const QByteArray text = body.toUtf8();
    curl_mime_data(part, text.constData(), size_t(text.size()));
    curl_mime_type(part, "text/plain; charset=UTF-8");
    curl_mime_encoder(part, "quoted-printable");
}

void MimeMessage::addAttachment(const QString &path)
{
    curl_mimepart *part = curl_mime_addpart(m_mime);
    if (curl_mime_filedata(part, QFile::encodeName(path).constData()) != CURLE_OK) {
        m_error = QStringLiteral("cannot read ") + path;
        return;
    }
    // Only the base name travels; the sender's folders are nobody else's business.
    curl_mime_filename(part, nullptr);
    curl_slist *partHeaders
        = append(nullptr, "Content-Disposition: " + AttachmentDisposition(QFileInfo(path).fileName()));
    // The last argument hands the header list to the part, which frees it.
    curl_mime_headers(part, partHeaders, 1);
    curl_mime_type(part, AttachmentContentType(path).toUtf8().constData());
    curl_mime_encoder(part, "base64");
}
