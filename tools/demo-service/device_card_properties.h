#pragma once

#include <QDomElement>
#include <QStringList>

// Outside input: a hostile DevInf may name any number of properties of any length.
constexpr int maxDeviceCardProperties = 200;
constexpr int maxCardPropertyNameLength = 64;

// The vCard properties a device says it holds (upper case, each once), read from the CTCap of its
// DevInf: CTType then PropName siblings, or Property elements holding a PropName. Empty when it
// names none, so its cards are taken whole.
QStringList DeviceCardProperties(const QDomElement &devInf);
