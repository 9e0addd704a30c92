#pragma once

#include <QString>
#include <functional>

// Writes table files with the given numbers of contacts and memberships straight into the
// program's folder (every contact gets one membership; the rest go to groups of 10,000).
void WriteBenchTables(int contacts, int memberships);
// The same tables, copied from a cache beside the benchmark (written there the first time).
void PlaceBenchTables(int contacts, int memberships);
// Runs `sendalix_bench which` as a child with its own heap and folder; its figures go to our output.
void RunInOwnProcess(const char *which);

// Seconds taken by f.
double SecondsOf(const std::function<void()> &f);
// Resident memory of this process in megabytes.
double ResidentMegabytes();
// Prints one "name value unit" line.
void Report(const char *name, double value, const char *unit);
