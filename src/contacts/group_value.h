#pragma once

#include <QString>

// How a group is written into a membership row's Group field.
namespace GroupValue {
// The value stored for a group name picked or typed by the user.
QString ofPickedName(const QString &pickerText);
// The name the group picker offers for a stored value (empty when it offers none).
QString pickerName(const QString &group);
// Whether a row's Group belongs to the group shown for the picker text (also sub-paths).
bool belongsToShown(const QString &group, const QString &pickerText);

// The same test, prepared once for many rows.
class ShownGroup
{
public:
    explicit ShownGroup(const QString &pickerText);
    bool contains(const QString &group) const;

private:
    QString m_ownPath;   // GROUP:\name\ (with the picker text)
    QString m_plainPath; // name\ (the picker text as typed)
};
}
