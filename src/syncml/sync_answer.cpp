#include "sync_answer.h"

#include <QXmlStreamReader>

namespace {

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
    return !reader.hasError();
}

}

namespace SyncAnswer {

std::optional<QDomDocument> Parse(const QByteArray &bytes)
{
    if (!withinDepth(bytes))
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
    if (children.count() != 1)
        return {};
    const QDomNode child = children.at(0);
    if (!child.isText() && !child.isCDATASection())
        return {};
    return child.nodeValue().trimmed();
}
