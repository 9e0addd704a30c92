#pragma once

#include <QString>
#include <QStringList>

// A device's card merged into the stored card it replaces: the stored lines of properties the
// device does not hold stay where they are, and the device's lines of the properties it holds
// (deviceProperties, upper case) take the place of the stored ones. A property the device sends
// without holding it is taken only when the stored card has none. BEGIN, VERSION and END come
// once, from the stored card where it has them. Lines keep their folding and encoding; the
// result has CR LF line ends.
QString MergeDeviceCard(const QString &stored, const QString &sent, const QStringList &deviceProperties);
