#pragma once

#include <QString>
#include <functional>

// The program's one waiting window, as long operations see it. The shell installs the real
// window at start-up; code without a screen gets one that shows nothing.
class ProgressDisplay
{
public:
    using Source = std::function<int()>;

    virtual ~ProgressDisplay() = default;
    virtual void setCaption(const QString &caption) = 0;
    virtual void setCancelVisible(bool visible) = 0;
    virtual void setSource(Source source) = 0;
    virtual void setPosition(int percent) = 0;
    virtual int position() const = 0;
    virtual void show() = 0;
    // Polls the source once (also done by the window's own timer).
    virtual void tick() = 0;
    virtual bool cancelled() const = 0;
    virtual void close() = 0;

    static ProgressDisplay &instance();
    // Takes no ownership; nullptr restores the invisible one.
    static void install(ProgressDisplay *display);
};
