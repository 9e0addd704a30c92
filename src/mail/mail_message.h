#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct MailRecipient {
    QString name;
    QString address;
    bool operator==(const MailRecipient &) const = default;
};

// One image mail as the window collects it.
struct MailMessage {
    QList<MailRecipient> recipients;
    QString sender;
    QString subject;
    QString body;
    QStringList attachments; // full local paths
};

// Whether an address can go into an SMTP envelope: it holds an "@" and nothing that could end
// or split a command line (blanks, control characters, angle brackets).
bool IsUsableAddress(const QString &address);
// The user name as a sender address: unchanged when it holds an "@", else at the mail domain.
QString SenderAddress(const QString &userName, const QString &mailDomain);
// The domain whose mail exchangers take the message: the lower-cased part after the first "@"
// (the whole address without one), cut before the first ">" and before the first blank.
QString MailDomainOf(const QString &sender);
// "image/" and the extension, lower-cased.
QString AttachmentContentType(const QString &path);
// The name as a display name: in double quotes, with backslash escapes, when it holds characters
// that separate the parts of an address header.
QString QuotedDisplayName(const QString &name);
// Whether an address is only a mailbox: one "@" between letters, digits and the marks a mailbox
// commonly has. Nothing in it can act as a link's query, a second address or a command.
bool IsPlainAddress(const QString &address);
