#pragma once

#include <QString>

// The SyncML values the settings file carries between runs: this installation's device number
// and the counter for new local item ids.
struct SyncIdentity {
    QString deviceNumber;
    int localIdCounter = 0;
};
