/*
 * Collects the vCard property names a DevInf lists. Its own CTCap elements are read first, then
 * those of each DataStore in order. All of them feed one Collected, so names keep the order they
 * were first seen in, appear once, and stop at maxDeviceCardProperties in total. Inside a CTCap,
 * each CTType decides whether the names after it, up to the next CTType, belong to a card type.
 */
#include "device_card_properties.h"

#include <QSet>
#include <algorithm>

namespace {
bool isCardType(const QString &type)
{
    return type.compare(QLatin1String("text/x-vcard"), Qt::CaseInsensitive) == 0
        || type.compare(QLatin1String("text/vcard"), Qt::CaseInsensitive) == 0;
}

// Anything else could never match the name of a card line.
bool isPropertyName(const QString &name)
{
    // Names arrive already upper-cased, so lower-case input passes this check.
    if (name.isEmpty() || name.size() > maxCardPropertyNameLength)
        return false;
    return std::all_of(name.cbegin(), name.cend(),
        [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'; });
}

// names keeps the order; seen answers the duplicate check without searching the list.
struct Collected {
    QStringList names;
    QSet<QString> seen;
};

void collect(const QDomElement &ctCap, Collected &collected)
{
    // Names that come before the first CTType are ignored.
    bool forCards = false;
    // The cap counts across all CTCaps, so once it is reached every later CTCap stops at once.
    for (QDomElement element = ctCap.firstChildElement();
         !element.isNull() && collected.names.size() < maxDeviceCardProperties;
         element = element.nextSiblingElement()) {
        const QString tag = element.tagName();
        if (tag == QLatin1String("CTType")) {
            forCards = isCardType(element.text().trimmed());
            continue;
        }
        if (!forCards || (tag != QLatin1String("PropName") && tag != QLatin1String("Property")))
            continue;
        // A Property without a PropName yields a null element with empty text, which
        // isPropertyName rejects.
        const QDomElement nameElement = tag == QLatin1String("Property")
            ? element.firstChildElement(QStringLiteral("PropName"))
            : element;
        const QString name = nameElement.text().trimmed().toUpper();
        if (isPropertyName(name) && !collected.seen.contains(name)) {
            collected.seen.insert(name);
            collected.names.append(name);
        }
    }
}

// Only direct CTCap children of parent are read.
void collectAll(const QDomElement &parent, Collected &collected)
{
    for (QDomElement ctCap = parent.firstChildElement(QStringLiteral("CTCap")); !ctCap.isNull();
         ctCap = ctCap.nextSiblingElement(QStringLiteral("CTCap")))
        collect(ctCap, collected);
}
} // namespace

QStringList DeviceCardProperties(const QDomElement &devInf)
{
    Collected collected;
    collectAll(devInf, collected);
    for (QDomElement store = devInf.firstChildElement(QStringLiteral("DataStore")); !store.isNull();
         store = store.nextSiblingElement(QStringLiteral("DataStore")))
        collectAll(store, collected);
    return collected.names;
}
