/*
 * Tests WizardEngine without widgets: the fixture builds tours with AddWizard and AddOption, steps
 * point at plain QObjects or at nothing, and requirement checks read control state through
 * FakeProbe. Tests move the position with start, goTo, advance, goBack, runAction and takeReturn,
 * then check the forward caption, the return stack and where Previous leads. arrive() stands for
 * the bookkeeping a window does when it shows a step: recordJumpReturn first, then recordArrival.
 */
#include "requirement_probe.h"
#include "wizard_engine.h"

#include <QHash>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Controls stand in as plain objects; the probe answers from tables. A control missing from
// every table cannot be read.
class FakeProbe final : public RequirementProbe {
public:
    // Each table is keyed by control. A control absent from a table makes the matching query
    // answer nullopt, meaning it cannot be read.
    QHash<QObject *, QObject *> activePages;
    QHash<QObject *, bool> checked;
    QHash<QObject *, QString> texts;

    std::optional<bool> isActivePage(QObject *pageControl, QObject *page) const override
    {
        if (!activePages.contains(pageControl))
            return std::nullopt;
        return activePages.value(pageControl) == page;
    }
    std::optional<bool> isChecked(QObject *checkBox) const override
    {
        if (!checked.contains(checkBox))
            return std::nullopt;
        return checked.value(checkBox);
    }
    // Only the one control stored in putAway counts as put away, and null never does.
    bool isPutAway(QObject *control) const override { return control && control == putAway; }
    QObject *putAway = nullptr;
    std::optional<QString> text(QObject *control) const override
    {
        if (!texts.contains(control))
            return std::nullopt;
        return texts.value(control);
    }
};

class WizardEngineTest : public ::testing::Test {
protected:
    // Tour 0 has three plain steps, tour 1 two, the first of which jumps to tour 0.
    WizardEngineTest()
    {
        // Tour 0, with three steps that have no control and no action.
        tipoWizard &first = engine.AddWizard("first");
        for (const char *text : { "a", "b", "c" })
            engine.AddOption(first, text, nullptr, {}, {});
        tipoWizard &second = engine.AddWizard("second");
        // The jump goes to tour 0 step 0, then calls recordJumpReturn once for every step shown
        // during the jump, as set by stepsShownByTheJump.
        engine.AddOption(
            second, "jump", nullptr,
            [this] {
                engine.goTo(0, 0);
                for (int shown = 0; shown < stepsShownByTheJump; ++shown)
                    engine.recordJumpReturn();
            },
            "Go");
        engine.AddOption(second, "end", nullptr, {}, {});
    }

    // The position bookkeeping of showing the current step going forward.
    void arrive(bool goingBack = false)
    {
        engine.recordJumpReturn();
        engine.recordArrival(goingBack);
    }

    WizardEngine engine;
    int stepsShownByTheJump = 1;
};

} // namespace

TEST_F(WizardEngineTest, AnActionAndItsCaptionGoTogether)
{
    tipoWizard &tour = engine.AddWizard("t");
    // An action without a caption throws, and so does a caption without an action; only the pair
    // is accepted.
    EXPECT_THROW(engine.AddOption(
                     tour, "x", nullptr, [] {}, ""),
        std::logic_error);
    EXPECT_THROW(engine.AddOption(tour, "x", nullptr, {}, "Caption"), std::logic_error);
    EXPECT_NO_THROW(engine.AddOption(
        tour, "x", nullptr, [] {}, "Caption"));
    EXPECT_EQ(tour.options.size(), 1u);
}

TEST_F(WizardEngineTest, PositionsOutsideTheToursAreNamed)
{
    // The fixture has two tours, so wizard 2 and -1 are missing; tour 1 has two steps, so option 2
    // is missing. currentStep is null at every invalid position.
    const struct {
        int wizard, option;
        WizardEngine::Position expected;
    } cases[] = {
        { 0, 2, WizardEngine::Position::Valid },
        { 2, 0, WizardEngine::Position::WizardMissing },
        { -1, 0, WizardEngine::Position::WizardMissing },
        { 1, 2, WizardEngine::Position::OptionMissing },
        { 0, -1, WizardEngine::Position::OptionMissing },
    };
    for (const auto &c : cases) {
        engine.start(c.wizard, c.option);
        EXPECT_EQ(engine.position(), c.expected) << c.wizard << " " << c.option;
        EXPECT_EQ(engine.currentStep() != nullptr, c.expected == WizardEngine::Position::Valid);
    }
}

TEST_F(WizardEngineTest, ForwardReadsFinishOnALastStepAndReturnWhenACallerWaits)
{
    // From step 1, advance reaches step 2, the last of tour 0, so forward reads Finish.
    engine.start(0, 1);
    EXPECT_EQ(engine.forwardCaption(), WizardEngine::ForwardCaption::Next);
    engine.advance();
    EXPECT_EQ(engine.forwardCaption(), WizardEngine::ForwardCaption::Finish);
    engine.start(1, 0);
    ASSERT_TRUE(engine.runAction());
    // The return entry is the wizard and option of the calling step, separated by a space.
    EXPECT_EQ(engine.returnStack(), QStringList { "1 0" });
    // Tour 0's last step reads Return rather than Finish while a caller waits on the stack.
    engine.goTo(0, 2);
    EXPECT_EQ(engine.forwardCaption(), WizardEngine::ForwardCaption::Return);
}

TEST_F(WizardEngineTest, AJumpIsRememberedOnceAndTakenBackToTheStepThatJumped)
{
    // A step that moves on by itself at once shows a second step inside the same jump.
    stepsShownByTheJump = 2;
    engine.start(1, 0);
    arrive();
    ASSERT_TRUE(engine.runAction());
    EXPECT_EQ(engine.returnStack(), QStringList { "1 0" });
    EXPECT_EQ(engine.actionWizard(), -1);
    arrive();
    EXPECT_FALSE(engine.previousAvailable()) << "a jump forgets the step shown before";

    // takeReturn pops the entry and moves back to the caller; on an empty stack it returns false.
    ASSERT_TRUE(engine.takeReturn());
    EXPECT_EQ(engine.currentWizard(), 1);
    EXPECT_EQ(engine.currentOption(), 0);
    EXPECT_TRUE(engine.returnStack().isEmpty());
    EXPECT_FALSE(engine.takeReturn());
}

// Only a tour an action starts owes a return; one started afresh forgets those of tours left before.
TEST_F(WizardEngineTest, AFreshStartForgetsTheReturnsOfToursLeftBefore)
{
    engine.start(1, 0);
    ASSERT_TRUE(engine.runAction());
    ASSERT_EQ(engine.returnStack(), QStringList { "1 0" });
    engine.start(0, 0);
    EXPECT_TRUE(engine.returnStack().isEmpty());
    EXPECT_FALSE(engine.takeReturn());

    // This tour's action uses start() rather than goTo(), then records the jump.
    tipoWizard &tour = engine.AddWizard("starts another");
    engine.AddOption(
        tour, "start", nullptr,
        [this] {
            engine.start(0, 0);
            engine.recordJumpReturn();
        },
        "Start");
    // After tour 1's jump leaves a return, starting the new tour afresh clears it. Its own
    // action's start() clears the stack again, and the jump then pushes its caller: with three
    // tours the caller is "2 0".
    engine.start(1, 0);
    ASSERT_TRUE(engine.runAction());
    engine.start(engine.wizardCount() - 1, 0);
    ASSERT_TRUE(engine.runAction());
    EXPECT_EQ(engine.returnStack(), QStringList { QString("%1 0").arg(engine.wizardCount() - 1) });
}

TEST_F(WizardEngineTest, AJumpWithinTheSameTourRemembersNothing)
{
    // The loop tour is tour 2; its second step's action goes back to its first step.
    tipoWizard &tour = engine.AddWizard("loop");
    engine.AddOption(tour, "one", nullptr, {}, {});
    engine.AddOption(
        tour, "two", nullptr,
        [this] {
            engine.goTo(2, 0);
            arrive();
        },
        "Again");
    engine.start(2, 0);
    arrive();
    engine.advance();
    arrive();
    ASSERT_TRUE(engine.runAction());
    EXPECT_TRUE(engine.returnStack().isEmpty());
    ASSERT_TRUE(engine.previousAvailable());
    engine.goBack();
    EXPECT_EQ(engine.currentOption(), 1) << "Previous leads back to the step whose action was pressed";
}

// Arrivals marked as going back leave each step's backOption as it was, so two goBacks from step 2
// reach step 0, which has no previous step.
TEST_F(WizardEngineTest, GoingBackRecordsNoPreviousStep)
{
    engine.start(0, 0);
    arrive();
    engine.advance();
    arrive();
    engine.advance();
    arrive();
    engine.goBack();
    arrive(true);
    EXPECT_EQ(engine.currentOption(), 1);
    EXPECT_EQ(engine.currentStep()->backOption, 0) << "the way back stays as it was";
    engine.goBack();
    arrive(true);
    EXPECT_EQ(engine.currentOption(), 0);
    EXPECT_FALSE(engine.previousAvailable());
}

// done(false) is the watcher's check and gives no messages; done(true) is Next's check and lists a
// message for each failure.
TEST_F(WizardEngineTest, RequirementsDecideWhetherAStepIsDone)
{
    QObject pages, page, otherPage, box, edit;
    FakeProbe probe;
    probe.activePages[&pages] = &otherPage;
    probe.checked[&box] = false;
    probe.texts[&edit] = "  \t ";
    tipoWizard &tour = engine.AddWizard("requirements");
    const int wizard = engine.wizardCount() - 1;
    tipoOpcaoWizard &step = engine.AddOption(tour, "step", &page, {}, {});
    engine.start(wizard, 0);

    auto done = [&](bool showMessages) { return engine.OptionDone(showMessages, probe); };
    // Without requirements the watcher never moves on, but Next always may.
    EXPECT_FALSE(done(false).done);
    EXPECT_TRUE(done(true).done);

    // The tab control shows otherPage rather than the step's own page, so the tab requirement
    // fails until page is shown.
    step.tabPageControl = &pages;
    EXPECT_FALSE(done(false).done);
    EXPECT_EQ(done(true).failures, QStringList { "Choose first the blinking tab" });
    EXPECT_TRUE(done(false).failures.isEmpty()) << "no warnings for the watcher";
    probe.activePages[&pages] = &page;
    EXPECT_TRUE(done(false).done);

    step.requiredAction = "Clicked New Album Button";
    // The action must match exactly: a trailing "s" fails.
    engine.setLastActionDone("Clicked New Album Buttons");
    EXPECT_EQ(done(true).failures, QStringList { "Complete first the action" });
    engine.setLastActionDone("Clicked New Album Button");
    EXPECT_TRUE(done(false).done);

    // An action on a control the program has put away cannot be asked for.
    engine.setLastActionDone({});
    // Here the put-away control is the step's own control, page.
    probe.putAway = &page;
    EXPECT_TRUE(done(true).failures.isEmpty());
    EXPECT_TRUE(done(false).done);
    probe.putAway = nullptr;
    engine.setLastActionDone("Clicked New Album Button");

    // Whitespace-only text counts as empty for both text requirements; the checkbox is checked
    // first.
    step.requiredCheckBox = &box;
    step.requiredText1 = &edit;
    step.requiredText2 = &edit;
    EXPECT_EQ(done(true).failures,
        QStringList({ "Check first the indicated checkbox", "You must first input some text",
            "You must first input some text" }))
        << "every failing check warns, in order";
    probe.checked[&box] = true;
    EXPECT_TRUE(done(false).done) << "texts are checked only when Next is pressed";
    EXPECT_FALSE(done(true).done);
    // Padding around a word still counts as text.
    probe.texts[&edit] = " Family ";
    EXPECT_TRUE(done(true).done);
}

TEST_F(WizardEngineTest, AControlThatCannotBeReadEndsTheChecks)
{
    // unknown is in no table, so reading the checkbox yields nullopt, the checks stop there, and
    // the step counts as done without looking at the empty text.
    QObject unknown, edit;
    FakeProbe probe;
    probe.texts[&edit] = "";
    tipoWizard &tour = engine.AddWizard("unreadable");
    tipoOpcaoWizard &step = engine.AddOption(tour, "step", nullptr, {}, {});
    step.requiredCheckBox = &unknown;
    step.requiredText1 = &edit;
    engine.start(engine.wizardCount() - 1, 0);
    const WizardEngine::Requirements result = engine.OptionDone(true, probe);
    EXPECT_TRUE(result.failures.isEmpty()) << "the empty text is never reached";
    EXPECT_TRUE(result.done);
}
