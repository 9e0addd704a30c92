#pragma once

#include "mail_message.h"

#include <QList>
#include <QString>

// The names and e-mail addresses of an address-book export (a file of vCards): one entry per
// address, in file order. Empty when the file cannot be read or is too large to be one.
QList<MailRecipient> ReadVCardAddresses(const QString &path);
QList<MailRecipient> ParseVCardAddresses(const QByteArray &text);

// The picked entries that may join a recipient list: each non-empty address once, and none
// already in the list (addresses compared without regard to case).
QList<MailRecipient> NewRecipients(const QList<MailRecipient> &listed, const QList<MailRecipient> &picked);
