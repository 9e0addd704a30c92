#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QString>

// The text of an outgoing message: the XML declaration immediately followed by the document,
// one element a line, two blanks of indent a level, every line ending in CR LF. An element
// holding only text or a CDATA section keeps it on its own line.
namespace SyncXmlWriter {

inline constexpr char declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

QByteArray MessageBody(const QDomDocument &document);
// The element written at that depth (0 for the root), line ends included.
QString ElementText(const QDomElement &element, int level);

}
