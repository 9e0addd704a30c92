#pragma once

#include <QString>
#include <functional>

// Writes table files with the given numbers of contacts and memberships straight into the
// program's folder (every contact gets one membership; the rest go to groups of 10,000).
void WriteBenchTables(int contacts, int memberships);

// Seconds taken by f.
double SecondsOf(const std::function<void()> &f);
// Resident memory of this process in megabytes.
double ResidentMegabytes();
// Prints one "name value unit" line.
void Report(const char *name, double value, const char *unit);
