/*
 * Tests the progress window TformProgression, which each test installs as the ProgressDisplay and
 * removes again afterwards. Show starts a 250 ms timer that polls the percent source, if one is
 * set, and tick() polls at once. Close fills the bar to 100 in steps of ten, pausing between
 * steps, and then resets the caption, drops the source and shows the cancel button again. A cancel
 * click disables the button and shows "Canceling..." until the window closes. The cancelled flag
 * stays set until the next show.
 */
#include "form_progression.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Lets the event loop run until the condition holds or the time is up.
template <typename Condition> bool waitFor(Condition condition, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    // Each pass handles events for at most 20 ms. The condition is checked once more after the
    // loop, so success on the last pass still counts.
    while (!condition() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

class FormProgressionTest : public ::testing::Test {
protected:
    // The window is installed in the constructor and uninstalled in the destructor, before the
    // member window is destroyed, so no display pointer outlives it.
    FormProgressionTest() { ProgressDisplay::install(&window); }
    ~FormProgressionTest() override { ProgressDisplay::install(nullptr); }

    QProgressBar *bar() const { return window.findChild<QProgressBar *>("ProgressBar1"); }
    QPushButton *cancel() const { return window.findChild<QPushButton *>("buttonCANCEL"); }
    QTimer *timer() const { return window.findChild<QTimer *>("Timer1"); }

    TformProgression window;
};

}

TEST_F(FormProgressionTest, LooksAsDesigned)
{
    EXPECT_EQ(window.windowTitle(), "Please, wait...");
    EXPECT_EQ(window.size(), QSize(604, 116));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    // Neither a close button nor a system menu, so the window can only be closed from code or by
    // Cancel.
    EXPECT_FALSE(window.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint));
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(192, 220, 192));
    ASSERT_TRUE(bar() && cancel() && timer());
    EXPECT_EQ(cancel()->text(), "CANCEL");
    EXPECT_EQ(bar()->minimum(), 0);
    EXPECT_EQ(bar()->maximum(), 100);
    EXPECT_EQ(timer()->interval(), 250);
    EXPECT_FALSE(timer()->isActive());
}

TEST_F(FormProgressionTest, ShowingWithoutSourceLeavesTheTimerStoppedAndTheBarAtZero)
{
    // Without a source, a position set just before show does not survive it: the bar reads 0
    // afterwards.
    window.setPosition(40);
    window.show();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_FALSE(timer()->isActive());
    // 300 ms is longer than one 250 ms tick, so a stray poll would show up here.
    EXPECT_FALSE(waitFor([&] { return bar()->value() != 0; }, 300));
    // At 100 the close has no fill-up steps to pause for.
    window.setPosition(100);
    window.close();
}

TEST_F(FormProgressionTest, TheTimerPollsTheSourceAndTicksDoToo)
{
    int percent = 20;
    window.setSource([&percent] { return percent; });
    window.show();
    EXPECT_TRUE(timer()->isActive());
    // The timer's own poll has to bring 20 onto the bar within two seconds.
    EXPECT_TRUE(waitFor([&] { return bar()->value() == 20; }, 2000));
    percent = 60;
    // tick() polls the source at once, without waiting for the timer.
    window.tick();
    EXPECT_EQ(bar()->value(), 60);
    percent = 130;
    // 130 is clamped to the bar's maximum of 100.
    window.tick();
    EXPECT_EQ(bar()->value(), 100);
    window.close();
    EXPECT_FALSE(timer()->isActive());
}

TEST_F(FormProgressionTest, ClosingFillsTheBarInStepsOfTenWithPauses)
{
    // Worked cases: from 95 the next step of ten is clipped to 100; from 100 nothing changes; from
    // 45 the bar goes 55 … 95 and then 100.
    const struct {
        int from;
        QList<int> steps;
    } cases[] = { { 95, { 100 } }, { 100, {} }, { 0, { 10, 20, 30, 40, 50, 60, 70, 80, 90, 100 } },
        { 45, { 55, 65, 75, 85, 95, 100 } } };
    for (const auto &c : cases) {
        window.show();
        window.setPosition(c.from);
        QList<int> steps;
        const QMetaObject::Connection watch
            = QObject::connect(bar(), &QProgressBar::valueChanged, [&steps](int value) { steps << value; });
        QElapsedTimer clock;
        clock.start();
        // close() returns only after the fill-up, so its duration is measured around the call.
        window.close();
        const qint64 took = clock.elapsed();
        QObject::disconnect(watch);
        EXPECT_EQ(steps, c.steps) << c.from;
        // At least 100 ms per step, plus under half a second of slack. For 45 that means six
        // steps, so between 600 and 1100 ms.
        EXPECT_GE(took, 100 * c.steps.size()) << c.from;
        EXPECT_LT(took, 100 * c.steps.size() + 500) << c.from;
        EXPECT_FALSE(window.isVisible());
    }
}

TEST_F(FormProgressionTest, EveryCloseResetsCaptionSourceAndCancelButton)
{
    int polls = 0;
    window.setCaption("Copying");
    window.setCancelVisible(false);
    // The source counts its own polls, so any poll after close would show.
    window.setSource([&polls] { return ++polls; });
    window.show();
    EXPECT_EQ(window.windowTitle(), "Copying");
    EXPECT_TRUE(cancel()->isHidden());
    window.setPosition(100);
    window.close();

    EXPECT_EQ(window.windowTitle(), "Please, wait...");
    const int pollsAtClose = polls;
    window.show();
    EXPECT_TRUE(cancel()->isVisible());
    EXPECT_FALSE(timer()->isActive());
    // After close the source is gone, and a tick polls nothing.
    window.tick();
    EXPECT_EQ(polls, pollsAtClose);
    window.setPosition(100);
    window.close();
}

TEST_F(FormProgressionTest, CancelShowsCancelingUntilClosedAndKeepsTheFlagUntilTheNextShowing)
{
    window.show();
    window.setPosition(90);
    QString captionWhileClosing;
    bool enabledWhileClosing = true;
    // The first fill-up step of the close changes the bar: look at the button then.
    QObject::connect(bar(), &QProgressBar::valueChanged, &window, [&] {
        if (captionWhileClosing.isEmpty()) {
            captionWhileClosing = cancel()->text();
            enabledWhileClosing = cancel()->isEnabled();
        }
    });
    // From 90 the close has a single step, to 100, and the lambda sees the button during that
    // step.
    cancel()->click();

    EXPECT_EQ(captionWhileClosing, "Canceling...");
    EXPECT_FALSE(enabledWhileClosing);
    EXPECT_FALSE(window.isVisible());
    // The flag survives the close, so code can read it after the window is gone.
    EXPECT_TRUE(window.cancelled());
    EXPECT_EQ(cancel()->text(), "CANCEL");
    EXPECT_TRUE(cancel()->isEnabled());

    window.show();
    // Showing the window again clears the flag.
    EXPECT_FALSE(window.cancelled());
    window.setPosition(100);
    window.close();
}
