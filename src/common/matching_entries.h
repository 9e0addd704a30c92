#pragma once

#include <QDir>
#include <QFileInfoList>

// The entries of a folder that a path pattern names: its last part may hold the wild cards
// "*" and "?" ("*.*" is every name, with or without a dot); a last part without wild cards
// names one entry. Names compare without regard to case; the list is in name order.
QFileInfoList MatchingEntries(const QString &pattern, QDir::Filters filters);
