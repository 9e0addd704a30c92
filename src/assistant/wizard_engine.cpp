/*
 * Holds the tours and the position within them, and applies the moves the window asks for:
 * starting, jumping, advancing, going back and returning to a calling step. Each step remembers
 * where it was reached from going forward, while jumps made by actions push their calling step
 * onto a string stack. OptionDone reads the current step's requirements through a RequirementProbe
 * and reports whether the step is done, with any warnings.
 */
#include "wizard_engine.h"

#include "requirement_probe.h"
#include "text_helpers.h"

#include <stdexcept>

WizardEngine::WizardEngine(QObject *parent)
    : QObject(parent)
{
}

tipoWizard &WizardEngine::AddWizard(const QString &title)
{
    auto wizard = std::make_unique<tipoWizard>();
    wizard->title = title;
    m_wizards.push_back(std::move(wizard));
    return *m_wizards.back();
}

tipoOpcaoWizard &WizardEngine::AddOption(tipoWizard &wizard, const QString &text, QObject *control,
    std::function<void()> action, const QString &actionCaption)
{
    // The two are tested for emptiness together: an action with an empty caption, or a caption
    // with no action, throws before the step is added.
    if (actionCaption.isEmpty() != !action)
        throw std::logic_error("a step's action and its button caption go together");
    auto option = std::make_unique<tipoOpcaoWizard>();
    option->text = text;
    option->control = control;
    option->action = std::move(action);
    option->actionCaption = actionCaption;
    wizard.options.push_back(std::move(option));
    return *wizard.options.back();
}

void WizardEngine::clearWizards()
{
    m_wizards.clear();
}

void WizardEngine::start(int wizard, int option)
{
    // A tour started afresh owes no return to one abandoned before; one started by an action
    // still returns to that action's step.
    if (m_actionWizard == -1)
        m_returnStack.clear();
    goTo(wizard, option);
    // With no step shown before, the first step records backWizard = -1, so Previous is
    // unavailable there.
    forgetLastStep();
}

void WizardEngine::goTo(int wizard, int option)
{
    m_currentWizard = wizard;
    m_currentOption = option;
}

void WizardEngine::forgetLastStep()
{
    m_lastWizard = -1;
    m_lastOption = -1;
}

WizardEngine::Position WizardEngine::position() const
{
    if (m_currentWizard < 0 || m_currentWizard >= wizardCount())
        return Position::WizardMissing;
    if (m_currentOption < 0 || m_currentOption >= int(wizard(m_currentWizard).options.size()))
        return Position::OptionMissing;
    return Position::Valid;
}

tipoOpcaoWizard *WizardEngine::currentStep() const
{
    if (position() != Position::Valid)
        return nullptr;
    return wizard(m_currentWizard).options.at(std::size_t(m_currentOption)).get();
}

bool WizardEngine::onLastStep() const
{
    // An invalid position counts as the last step, so the forward caption becomes Finish or Return
    // instead of Next.
    if (position() != Position::Valid)
        return true;
    return m_currentOption == int(wizard(m_currentWizard).options.size()) - 1;
}

WizardEngine::ForwardCaption WizardEngine::forwardCaption() const
{
    if (!onLastStep())
        return ForwardCaption::Next;
    return m_returnStack.isEmpty() ? ForwardCaption::Finish : ForwardCaption::Return;
}

void WizardEngine::recordJumpReturn()
{
    // Nothing is pushed outside an action, or when the action's tour is the current one.
    if (m_actionWizard == -1 || m_actionWizard == m_currentWizard)
        return;
    // Entries are text of the form "wizard option", for example "1 0", and takeReturn reads them
    // back one number at a time.
    m_returnStack << QStringLiteral("%1 %2").arg(m_actionWizard).arg(m_actionOption);
    // The step a jump lands on gets no back position, so Previous does not cross into the calling
    // tour.
    forgetLastStep();
    // Recorded once per jump, even when the step reached moves on by itself at once.
    m_actionWizard = -1;
    m_actionOption = -1;
}

void WizardEngine::recordArrival(bool goingBack)
{
    tipoOpcaoWizard *step = currentStep();
    if (!step)
        return;
    if (!goingBack) {
        // Back positions are written only going forward, so repeated Previous presses unwind the
        // path actually walked instead of overwriting it.
        step->backWizard = m_lastWizard;
        step->backOption = m_lastOption;
    }
    m_lastWizard = m_currentWizard;
    m_lastOption = m_currentOption;
}

bool WizardEngine::previousAvailable() const
{
    const tipoOpcaoWizard *step = currentStep();
    return step && step->backWizard != -1;
}

void WizardEngine::advance()
{
    // There is no range check: moving past the last step makes position() report OptionMissing.
    ++m_currentOption;
}

void WizardEngine::goBack()
{
    const tipoOpcaoWizard *step = currentStep();
    if (!step || step->backWizard == -1)
        return;
    goTo(step->backWizard, step->backOption);
}

bool WizardEngine::takeReturn()
{
    if (m_returnStack.isEmpty())
        return false;
    // Last in, first out: after nested jumps, the innermost caller is returned to first.
    QString entry = m_returnStack.takeLast();
    const int wizard = TakeNumber(entry);
    const int option = TakeNumber(entry);
    goTo(wizard, option);
    return true;
}

bool WizardEngine::runAction()
{
    const tipoOpcaoWizard *step = currentStep();
    if (!step || !step->action)
        return false;
    // A copy: the action may show other steps while it runs.
    const std::function<void()> action = step->action;
    // The action step is marked only while the action runs, so a jump made during the call can
    // record its caller.
    m_actionWizard = m_currentWizard;
    m_actionOption = m_currentOption;
    action();
    m_actionWizard = -1;
    m_actionOption = -1;
    return true;
}

WizardEngine::Requirements WizardEngine::OptionDone(bool showMessages, const RequirementProbe &probe) const
{
    Requirements result;
    const tipoOpcaoWizard *step = currentStep();
    bool met = false;
    bool failed = false;
    // Each check: nothing when the control cannot be read, else met or failed.
    auto check = [&](std::optional<bool> passed, const char *warning) {
        // An unreadable control makes the caller stop checking; a failed check still returns true,
        // so later checks run and add their warnings too.
        if (!passed)
            return false;
        if (*passed) {
            met = true;
        } else {
            failed = true;
            if (showMessages)
                result.failures << QString::fromLatin1(warning);
        }
        return true;
    };
    auto hasText = [&](QObject *control) -> std::optional<bool> {
        const std::optional<QString> text = probe.text(control);
        if (!text)
            return std::nullopt;
        return !TrimText(*text).isEmpty();
    };
    const char *const mustType = "You must first input some text";
    [&] {
        if (!step)
            return;
        if (step->tabPageControl
            && !check(
                probe.isActivePage(step->tabPageControl, step->control), "Choose first the blinking tab"))
            return;
        // An action on a control the program has put away cannot be done: it holds nobody back.
        if (!step->requiredAction.isEmpty() && !probe.isPutAway(step->control)
            && !check(step->requiredAction == m_lastActionDone, "Complete first the action"))
            return;
        if (step->requiredCheckBox
            && !check(probe.isChecked(step->requiredCheckBox), "Check first the indicated checkbox"))
            return;
        // Text requirements count only when messages are wanted, so an empty edit box never blocks
        // a silent check.
        if (!showMessages)
            return;
        if (step->requiredText1 && !check(hasText(step->requiredText1), mustType))
            return;
        if (step->requiredText2)
            check(hasText(step->requiredText2), mustType);
    }();
    // Example: a step with no requirements leaves met and failed both false, so it is done only
    // when showMessages is true; one satisfied check with no failure makes it done either way.
    result.done = failed ? false : (met ? true : showMessages);
    return result;
}
