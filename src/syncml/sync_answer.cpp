/*
 * Checks a server's answer before building a DOM from it. It refuses control bytes other than tab
 * and line ends, nesting deeper than maxDepth, malformed XML and any root other than SyncML.
 * FindNode then walks the document by element names, and FindNodeText reads the value of a leaf.
 */
#include "sync_answer.h"

#include <QXmlStreamReader>
#include <algorithm>

namespace {

// XML allows no control character but tab and line ends, not even escaped or in CDATA; the
// parsers here let some through where a rewrite of the answer would then fail.
bool onlyXmlCharacters(const QByteArray &bytes)
{
    return std::none_of(bytes.cbegin(), bytes.cend(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
    });
}

// A streaming pass counts the depth before the DOM is built, so an over-deep document is refused
// without being built as a tree.
bool withinDepth(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > SyncAnswer::maxDepth)
            return false;
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    // Reaching the end with a reader error, such as an unclosed tag, also refuses the bytes.
    return !reader.hasError();
}

}

namespace SyncAnswer {

std::optional<QDomDocument> Parse(const QByteArray &bytes)
{
    if (!onlyXmlCharacters(bytes) || !withinDepth(bytes))
        return std::nullopt;
    QDomDocument document;
    if (!document.setContent(bytes) || document.documentElement().tagName() != u"SyncML")
        return std::nullopt;
    return document;
}

}

QDomNode FindNode(const QDomNode &node, const QStringList &path)
{
    QDomNode reached = node;
    for (const QString &name : path) {
        if (reached.isNull())
            break;
        reached = reached.firstChildElement(name);
    }
    return reached;
}

QString FindNodeText(const QDomNode &node, const QStringList &path)
{
    const QDomNode found = FindNode(node, path);
    const QDomNodeList children = found.childNodes();
    // For example, <Data>212</Data> gives "212"; an empty element, a child element or text mixed
    // with elements gives an empty string.
    if (children.count() != 1)
        return {};
    const QDomNode child = children.at(0);
    if (!child.isText() && !child.isCDATASection())
        return {};
    return child.nodeValue().trimmed();
}
