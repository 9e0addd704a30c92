#pragma once

#include "server_card_parts.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The two contact values a card carries, and what else a server needs back to keep its card.
struct ContactCard {
    QString name;
    QString mobile;
    ServerCardParts serverParts;
};

// The card sent for a contact: CR LF lines, 7-bit text, every line that needs more than ASCII
// as quoted-printable UTF-8 followed by an empty line. N holds the whole name unless the
// server's parts give the structured name it knows the contact by.
QString BuildContactVCard(const QString &name, const QString &mobile, const ServerCardParts &serverParts = {});

// Rewrites received card lines with their quoted-printable and character set undone, so that
// "FN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:=C3=81" reads "FN:Á". A value broken over several
// lines with soft breaks becomes one line. A value that decodes to a line break stays encoded.
void DecodeVCardLines(QStringList &lines);

// The formatted name and the first cellular number of the first whole card in text; none when
// the text holds no whole card. Takes any bytes: UTF-8, or Windows-1252 when not valid UTF-8.
std::optional<ContactCard> ReadContactVCard(const QString &text);
std::optional<ContactCard> ReadContactVCard(const QByteArray &bytes);

// Every whole card of a file, in order, each with its formatted name (the N parts when it has
// none) and its first cellular number; a card without one gives its first number that names
// no other kind (home, work, fax...). Same byte rules as ReadContactVCard.
QList<ContactCard> ReadContactVCards(const QByteArray &bytes);
