#include "group_value.h"

namespace {
const QString groupPrefix = QStringLiteral("GROUP:\\");
const QString servicePrefix = QStringLiteral("SENDALIX:");
}

QString GroupValue::ofPickedName(const QString &pickerText)
{
    if (pickerText.left(10).toUpper() == servicePrefix + QLatin1Char('\\'))
        return pickerText;
    return groupPrefix + pickerText;
}

QString GroupValue::pickerName(const QString &group)
{
    if (group.left(6).toUpper() == QLatin1String("GROUP:"))
        return group.mid(7);
    if (group.left(9).toUpper() == servicePrefix)
        return group;
    return {};
}

bool GroupValue::belongsToShown(const QString &group, const QString &pickerText)
{
    const QString rowPath = group + QLatin1Char('\\');
    return (groupPrefix + pickerText + QLatin1Char('\\')).startsWith(rowPath) ||
           (pickerText + QLatin1Char('\\')).startsWith(rowPath);
}
