#pragma once

#include <QStringList>

// The rows an import reads one after another, so that a large file never has to be held whole.
class RowSource {
public:
    virtual ~RowSource() = default;
    // The next row; false at the end or when the rest cannot be read.
    virtual bool next(QStringList &row) = 0;
    // How far the rows went, 0 to 100.
    virtual int percentDone() const = 0;
    // The rows stopped before the end because the rest could not be read.
    virtual bool failed() const = 0;
};
