/*
 * Writes a DOM document as SyncML message text by hand. MessageBody puts the declaration first and
 * encodes the result as UTF-8, and ElementText starts the recursive append at a given depth.
 * append writes each element with its attributes escaped, then writes one of three things: a
 * self-closing tag, its text and CDATA inline, or its child elements on deeper lines.
 */
#include "sync_xml_writer.h"

#include <algorithm>

namespace SyncXmlWriter {

namespace {

QString escaped(const QString &text, bool attribute)
{
    const auto special
        = [attribute](QChar c) { return c == u'&' || c == u'<' || c == u'>' || (attribute && c == u'"'); };
    // When nothing needs escaping, the text is returned as it is and no new string is built.
    if (std::none_of(text.cbegin(), text.cend(), special))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else if (c == u'"' && attribute)
            out += QStringLiteral("&quot;");
        else
            out += c;
    }
    return out;
}

// "]]>" cannot stand inside a section: it is split over two.
QString cdata(const QString &text)
{
    QString body = text;
    // For example, "a]]>b" becomes "<![CDATA[a]]]]><![CDATA[>b]]>", which a reader joins back into
    // "a]]>b".
    body.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
    return QStringLiteral("<![CDATA[") + body + QStringLiteral("]]>");
}

void append(QString &out, const QDomElement &element, int level)
{
    const QString indent(level * 2, u' ');
    out += indent + u'<' + element.tagName();
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        out += u' ' + attribute.name() + QStringLiteral("=\"") + escaped(attribute.value(), true) + u'"';
    }
    const QDomNodeList children = element.childNodes();
    if (children.isEmpty()) {
        out += QStringLiteral("/>\r\n");
        return;
    }
    bool nested = false;
    // One element child is enough to choose block layout, and then only element children are
    // written: text beside them is dropped.
    for (int i = 0; i < children.count() && !nested; ++i)
        nested = children.at(i).isElement();
    if (!nested) {
        out += u'>';
        for (int i = 0; i < children.count(); ++i) {
            const QDomNode child = children.at(i);
            out += child.isCDATASection() ? cdata(child.nodeValue()) : escaped(child.nodeValue(), false);
        }
        out += QStringLiteral("</") + element.tagName() + QStringLiteral(">\r\n");
        return;
    }
    out += QStringLiteral(">\r\n");
    // Each level adds two spaces of indent, so a grandchild of the root starts with four.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        append(out, child, level + 1);
    out += indent + QStringLiteral("</") + element.tagName() + QStringLiteral(">\r\n");
}

}

QByteArray MessageBody(const QDomDocument &document)
{
    return QByteArray(declaration) + ElementText(document.documentElement(), 0).toUtf8();
}

QString ElementText(const QDomElement &element, int level)
{
    QString out;
    if (!element.isNull())
        append(out, element, level);
    return out;
}

}
