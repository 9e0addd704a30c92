#pragma once

#include "tipo_wizard.h"

#include <QObject>
#include <QStringList>

class RequirementProbe;

// The assistant's process-wide state and the rules that move through the tours: the tour list,
// the step shown and the one before it, the return stack of action jumps, the requirement
// checks and lastActionDone. The window shows what this decides.
class WizardEngine : public QObject {
    Q_OBJECT
public:
    enum class Position { Valid, WizardMissing, OptionMissing };
    enum class ForwardCaption { Next, Return, Finish };

    struct Requirements {
        bool done = false;
        QStringList failures; // the English warnings, in checking order
    };

    explicit WizardEngine(QObject *parent = nullptr);

    // Building the tours.
    tipoWizard &AddWizard(const QString &title);
    // A step with an action must have a caption for its button, and a caption needs an action.
    tipoOpcaoWizard &AddOption(tipoWizard &wizard, const QString &text, QObject *control,
        std::function<void()> action, const QString &actionCaption);
    void clearWizards();
    int wizardCount() const { return int(m_wizards.size()); }
    const tipoWizard &wizard(int index) const { return *m_wizards.at(std::size_t(index)); }

    int currentWizard() const { return m_currentWizard; }
    int currentOption() const { return m_currentOption; }
    int lastWizard() const { return m_lastWizard; }
    int lastOption() const { return m_lastOption; }
    int actionWizard() const { return m_actionWizard; }
    int actionOption() const { return m_actionOption; }
    const QStringList &returnStack() const { return m_returnStack; }

    QString lastActionDone() const { return m_lastActionDone; }

    // Makes a position current and forgets the step shown before; outside an action it also
    // forgets the returns of earlier tours.
    void start(int wizard, int option);
    // Makes a position current, keeping the step shown before (a jump).
    void goTo(int wizard, int option);
    void forgetLastStep();
    Position position() const;
    // The step shown, or nullptr when the position is out of range.
    tipoOpcaoWizard *currentStep() const;
    // True on a tour's last step, and when there is no step to go on to.
    bool onLastStep() const;
    ForwardCaption forwardCaption() const;

    // An action of another tour jumped here: remember where to come back to.
    void recordJumpReturn();
    // The step is now shown: unless going back, it was reached from the step shown before.
    void recordArrival(bool goingBack);
    bool previousAvailable() const;
    void advance();
    // Previous: back to where the current step was reached from.
    void goBack();
    // Makes the last remembered calling step current; false when none is remembered.
    bool takeReturn();
    // Runs the current step's action; false when it has none.
    bool runAction();

    Requirements OptionDone(bool showMessages, const RequirementProbe &probe) const;

public Q_SLOTS:
    // Other parts of the program call this when the user does something a step may wait for.
    void setLastActionDone(const QString &action) { m_lastActionDone = action; }

private:
    std::vector<std::unique_ptr<tipoWizard>> m_wizards;
    int m_currentWizard = 0;
    int m_currentOption = 0;
    int m_lastWizard = -1;
    int m_lastOption = -1;
    int m_actionWizard = -1;
    int m_actionOption = -1;
    QStringList m_returnStack;
    QString m_lastActionDone;
};
