#pragma once

#include "mail_message.h"

#include <QByteArray>
#include <QString>

// Header values of a mail message. Text that is not short printable ASCII becomes UTF-8 encoded
// words, folded onto continuation lines; a line break typed into a subject or a name is then
// encoded and can never start a header of its own.
QByteArray EncodedHeaderText(const QString &text);
// "name <address>" with the name encoded as needed; the bare address when the name is empty.
QByteArray MailboxHeader(const MailRecipient &recipient);
// The value of an attachment's Content-Disposition header carrying its file name (a
// percent-encoded UTF-8 parameter for names that are not plain ASCII).
QByteArray AttachmentDisposition(const QString &fileName);
