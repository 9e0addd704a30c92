#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

// A posted form of the service: fields h1..h16, Windows-1252 text, percent-encoded ("+" is a
// blank). nullopt when the body is not such a form.
std::optional<QMap<int, QString>> DecodeServiceForm(const QByteArray &body);

// Text of a reply page: Windows-1252, "?" for what it cannot hold.
QByteArray EncodeReplyText(const QString &text);
