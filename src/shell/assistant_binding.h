#pragma once

#include "wizard_engine.h"

#include <memory>

class LanguageSwitch;
class TFormContactManager;
class TFormKibbo;
class TFormSMSsenderHelp;
class WizardTours;

// The assistant joined to the program: its state, its window and its tours over the main
// window, the commands that start the tours, and the user actions the tours wait for.
// Other windows record such actions through engine().setLastActionDone.
class AssistantBinding {
public:
    AssistantBinding(TFormContactManager &mainWindow, TFormSMSsenderHelp *helpWindow);
    ~AssistantBinding();

    WizardEngine &engine() { return m_engine; }
    TFormKibbo &window() const { return *m_kibbo; }
    const WizardTours &tours() const { return *m_tours; }

    void BuildWizards();
    // The assistant's window follows the language the switch applies.
    void followLanguage(LanguageSwitch &languageSwitch);

private:
    WizardEngine m_engine;
    std::unique_ptr<TFormKibbo> m_kibbo;
    std::unique_ptr<WizardTours> m_tours;
};
