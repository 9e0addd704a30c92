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
    // mid(7) drops GROUP: and the backslash after it, so GROUP:\Friends gives Friends.
    if (group.startsWith(QLatin1String("GROUP:"), Qt::CaseInsensitive))
        return group.mid(7);
    if (group.startsWith(servicePrefix, Qt::CaseInsensitive))
        return group;
    return {};
}

bool GroupValue::belongsToShown(const QString &group, const QString &pickerText)
{
    return ShownGroup(pickerText).contains(group);
}

GroupValue::ShownGroup::ShownGroup(const QString &pickerText)
    : m_ownPath(groupPrefix + pickerText + QLatin1Char('\\')), m_plainPath(pickerText + QLatin1Char('\\'))
{
}

// A path begins with the row's Group followed by a backslash.
static bool beginsWithGroup(const QString &path, const QString &group)
{
    return path.size() > group.size() && path.at(group.size()) == QLatin1Char('\\') && path.startsWith(group);
}

bool GroupValue::ShownGroup::contains(const QString &group) const
{
    return beginsWithGroup(m_ownPath, group) || beginsWithGroup(m_plainPath, group);
}
