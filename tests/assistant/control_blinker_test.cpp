/*
 * Tests ControlBlinker on real Qt widgets. A parameterised test builds each kind of control in a
 * laid-out holder and takes a Look: a grab of the holder plus the control's caption, palette
 * attribute and auto-fill setting. It checks over two cycles that BlinkTick alternates blinkOn,
 * changes the look on odd ticks where the case says so, and restores it exactly on even ticks.
 * Separate tests check three more things: that a blinked control still follows its parent's
 * palette, that a button's caption alternates with empty text, and that a control deleted
 * mid-blink leaves the blinker usable.
 */
#include "control_blinker.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct BlinkCase {
    const char *name;
    // Builds the control inside the holder; returns the control that blinks.
    std::function<QWidget *(QWidget *holder)> make;
    // False only for the grid, whose look must not change on any tick.
    bool changesLook;
};

// What the user sees of the holder, and the control's settings that decide it.
struct Look {
    QImage picture;
    QString text;
    // This is compared as well, so a blinker that restores colours by setting an explicit palette
    // fails even when the picture matches.
    bool ownPalette;
    bool autoFill;

    bool operator==(const Look &other) const
    {
        return picture == other.picture && text == other.text && ownPalette == other.ownPalette
            && autoFill == other.autoFill;
    }
};

Look lookOf(QWidget *holder, QWidget *control)
{
    // Processing events first lets pending layout and repaints land before the grab.
    QApplication::processEvents();
    const auto *button = qobject_cast<QAbstractButton *>(control);
    return { holder->grab().toImage(), button ? button->text() : QString(),
        control->testAttribute(Qt::WA_SetPalette), control->autoFillBackground() };
}

template <typename Control> Control *add(QWidget *holder, Control *control)
{
    holder->layout()->addWidget(control);
    return control;
}

const BlinkCase blinkCases[] = {
    { "speed_button",
        [](QWidget *h) {
            auto *b = add(h, new QToolButton);
            b->setText("Kibbo");
            b->setAutoRaise(true);
            return b;
        },
        true },
    { "push_button", [](QWidget *h) { return add(h, new QPushButton("Selected")); }, true },
    { "tab_sheet",
        [](QWidget *h) {
            auto *tabs = add(h, new QTabWidget);
            tabs->addTab(new QWidget, "Send SMS");
            auto *page = new QWidget;
            tabs->addTab(page, "List");
            // The page is returned, so the blinking control is a tab page rather than the tab
            // widget.
            return page;
        },
        true },
    { "combo_box",
        [](QWidget *h) {
            auto *combo = add(h, new QComboBox);
            combo->setEditable(true);
            combo->setEditText("Family");
            return combo;
        },
        true },
    { "check_box", [](QWidget *h) { return add(h, new QCheckBox("Show selected group")); }, true },
    { "edit_box", [](QWidget *h) { return add(h, new QLineEdit("Ana")); }, true },
    { "panel",
        [](QWidget *h) {
            auto *panel = add(h, new QFrame);
            panel->setFrameShape(QFrame::StyledPanel);
            panel->setMinimumHeight(30);
            return panel;
        },
        true },
    { "group_box",
        [](QWidget *h) {
            auto *box = add(h, new QGroupBox("Search"));
            box->setMinimumHeight(40);
            return box;
        },
        true },
    { "grid", [](QWidget *h) { return add(h, new QTableView); }, false },
};

class BlinkTickTest : public ::testing::TestWithParam<BlinkCase> {
protected:
    BlinkTickTest()
    {
        holder.setLayout(new QVBoxLayout);
        // A fixed size keeps every grab of the holder at the same dimensions, so the images can be
        // compared.
        holder.resize(220, 120);
    }
    QWidget holder;
    ControlBlinker blinker;
};

} // namespace

TEST_P(BlinkTickTest, EachTickSwitchesTheLookAndAnEvenNumberGivesItBackExactly)
{
    QWidget *control = GetParam().make(&holder);
    holder.show();
    blinker.setHighlightedControl(control);
    const Look own = lookOf(&holder, control);

    // A second cycle shows that the restored look can be switched and restored again.
    for (int cycle = 0; cycle < 2; ++cycle) {
        blinker.BlinkTick();
        EXPECT_TRUE(blinker.blinkOn());
        if (GetParam().changesLook)
            EXPECT_FALSE(lookOf(&holder, control) == own) << "cycle " << cycle;
        else
            EXPECT_TRUE(lookOf(&holder, control) == own);
        blinker.BlinkTick();
        EXPECT_FALSE(blinker.blinkOn());
        // After each even tick, the look must equal the one taken before any blinking.
        EXPECT_TRUE(lookOf(&holder, control) == own) << "cycle " << cycle;
    }
}

INSTANTIATE_TEST_SUITE_P(ControlClasses, BlinkTickTest, ::testing::ValuesIn(blinkCases),
    [](const ::testing::TestParamInfo<BlinkCase> &info) { return std::string(info.param.name); });

TEST(ControlBlinker, AControlKeepsFollowingTheColoursItInheritsAfterBlinking)
{
    QWidget holder;
    auto *edit = new QLineEdit("Ana", &holder);
    ControlBlinker blinker;
    blinker.setHighlightedControl(edit);
    blinker.BlinkTick();
    blinker.BlinkTick();
    // The holder's palette changes only after blinking, so this fails if the edit kept an explicit
    // palette of its own.
    QPalette red = holder.palette();
    red.setColor(QPalette::Base, Qt::red);
    holder.setPalette(red);
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::red));
}

TEST(ControlBlinker, AButtonCaptionAlternatesWithEmpty)
{
    QPushButton button("New Group");
    ControlBlinker blinker;
    blinker.setHighlightedControl(&button);
    blinker.BlinkTick();
    EXPECT_EQ(button.text(), "");
    // While the caption is blank, the original is held in blinkSavedCaption.
    EXPECT_EQ(blinker.blinkSavedCaption(), "New Group");
    blinker.BlinkTick();
    EXPECT_EQ(button.text(), "New Group");
}

TEST(ControlBlinker, AControlThatGoesAwayWhileBlinkingLeavesNothingBehind)
{
    auto button = std::make_unique<QPushButton>("Until cursor");
    QPushButton next("From cursor");
    ControlBlinker blinker;
    blinker.setHighlightedControl(button.get());
    blinker.BlinkTick();
    // The button is destroyed between ticks; the next tick must end the blink without touching it.
    button.reset();
    blinker.BlinkTick();
    EXPECT_FALSE(blinker.blinkOn());
    blinker.setHighlightedControl(&next);
    blinker.BlinkTick();
    blinker.BlinkTick();
    // Two ticks on the new control must leave its caption as it was.
    EXPECT_EQ(next.text(), "From cursor");
}
