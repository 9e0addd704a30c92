#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// One property of a received card, its value turned into text.
struct VCardProperty {
    QString group;
    QString name; // upper case
    QString nameAsWritten;
    QStringList types; // upper case: bare parameters and every TYPE= value
    QString encoding; // upper case; empty for none
    QString charset; // as written; empty for none
    QList<std::pair<QString, QString>> parameters; // any other NAME=value, name upper case
    QStringList keptParameters; // every parameter but ENCODING and CHARSET, as written
    QString value; // quoted-printable and character set undone; backslash escapes kept

    bool hasType(const QString &type) const;
    // The value with the escapes "\;", "\," and "\\" undone.
    QString text() const;
    // The ";"-separated parts of a structured value (N, ADR), each unescaped.
    QStringList components() const;
};

struct VCard {
    QList<VCardProperty> properties;

    const VCardProperty *first(const QString &name) const;
};

// A reader for the cards SyncML servers send: vCard 2.1 mostly, 3.0 tolerated. Lenient: a line
// it cannot read is skipped; only a card without its BEGIN or END is lost.
namespace VCardReader {

// Physical lines joined into property lines: folded continuations (a line beginning with a
// blank) and quoted-printable soft breaks (a line of an encoded value ending in "="). Empty
// lines go.
QStringList joinLines(const QStringList &lines);

// "[group.]NAME[;PARAM...]:value" with the value decoded; none when the line has no ":".
std::optional<VCardProperty> parseProperty(const QString &line);

// Bytes of a value in a card's character set. UTF-8 and a missing character set both mean
// UTF-8; bytes that are not valid UTF-8 are read as Windows-1252 rather than dropped.
QString decodeCharset(const QByteArray &bytes, const QString &charset);

// Every whole card in the lines, in order. A card nested in a property (AGENT) is skipped.
QList<VCard> readCards(const QStringList &lines);

}
