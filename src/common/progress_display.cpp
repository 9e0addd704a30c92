/*
 * Hands out the installed progress window or, while none is installed, one shared invisible window
 * that shows nothing, never reports a cancel and only keeps a position.
 */
#include "progress_display.h"

namespace {

class InvisibleProgress final : public ProgressDisplay
{
public:
    void setCaption(const QString &) override {}
    void setCancelVisible(bool) override {}
    void setSource(Source source) override { m_source = std::move(source); }
    void setPosition(int percent) override { m_position = percent; }
    int position() const override { return m_position; }
    void show() override { m_position = 0; }
    // Without a source, tick leaves the position where setPosition or show put it.
    void tick() override
    {
        if (m_source)
            m_position = m_source();
    }
    bool cancelled() const override { return false; }
    void close() override { m_source = nullptr; }

private:
    Source m_source;
    int m_position = 0;
};

// The installed window is kept in a function-local static, set up on first use.
ProgressDisplay *&installed()
{
    static ProgressDisplay *display = nullptr;
    return display;
}

}

ProgressDisplay &ProgressDisplay::instance()
{
    static InvisibleProgress invisible;
    return installed() ? *installed() : invisible;
}

void ProgressDisplay::install(ProgressDisplay *display)
{
    installed() = display;
}
