#include "ods_style_check.h"

#include "zip_xml_check.h"

#include <QStack>
#include <QString>
#include <QXmlStreamReader>

namespace {

const QString styleNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");

// The family a property block needs around it, or an empty view for any other element.
QStringView familyNeeded(QStringView name)
{
    if (name == u"table-column-properties")
        return u"table-column";
    if (name == u"table-row-properties")
        return u"table-row";
    return {};
}

bool partIsSound(QXmlStreamReader &xml)
{
    // The family of the style each open element sits in, innermost last.
    QStack<QString> families;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (!families.isEmpty())
                families.pop();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString outer = families.isEmpty() ? QString() : families.top();
        if (xml.namespaceUri() != styleNs) {
            families.push(outer);
            continue;
        }
        const QStringView needed = familyNeeded(xml.name());
        if (!needed.isEmpty() && outer != needed)
            return false;
        const bool style = xml.name() == u"style" || xml.name() == u"default-style";
        families.push(style ? xml.attributes().value(styleNs, QLatin1String("family")).toString() : outer);
    }
    // liborcus reads on where this reader stops, so a part it cannot follow to the end is refused.
    return !xml.hasError();
}

} // namespace

bool OdsStyleCheck::stylesAreSound(const QByteArray &workbook)
{
    return ZipXmlCheck::partsAreSound(workbook, partIsSound, { "styles.xml", "content.xml" });
}
