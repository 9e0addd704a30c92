#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QString>
#include <QStringList>
#include <optional>

// Reading a server's answer.
namespace SyncAnswer {

// Far deeper than any SyncML message; a deeper document is refused rather than walked.
constexpr int maxDepth = 64;

// The answer as a document whose root is SyncML, with whitespace-only text between elements
// dropped; none when the bytes are not such a well-formed document.
std::optional<QDomDocument> Parse(const QByteArray &bytes);

}

// Walks down from node, taking at each level the first child element of that exact name; a
// null node when a step fails. An empty path gives node itself.
QDomNode FindNode(const QDomNode &node, const QStringList &path);
// The trimmed text of FindNode's result when its only child is text or a CDATA section; empty
// otherwise.
QString FindNodeText(const QDomNode &node, const QStringList &path);
