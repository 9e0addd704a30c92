#pragma once

#include "progress_display.h"

#include <QList>

// Stands in for the progress window: records what the operation showed and cancels on request.
class FakeProgressDisplay final : public ProgressDisplay {
public:
    FakeProgressDisplay() { ProgressDisplay::install(this); }
    ~FakeProgressDisplay() override { ProgressDisplay::install(nullptr); }

    // Press Cancel as soon as the bar has moved.
    bool cancelOnceMoving = false;
    QList<int> positions;
    int shown = 0;
    int closed = 0;

    void setCaption(const QString &) override { }
    void setCancelVisible(bool) override { }
    void setSource(Source) override { }
    void setPosition(int percent) override { positions << percent; }
    int position() const override { return positions.isEmpty() ? 0 : positions.last(); }
    void show() override { ++shown; }
    void tick() override { }
    bool cancelled() const override { return cancelOnceMoving && position() > 0; }
    void close() override { ++closed; }
};
