#pragma once

#include <functional>

class QObject;
class QWidget;
class TFormKibbo;
class TFormSMSsenderHelp;

// The program's five tours over the main window's controls, and the help window's buttons
// that start them.
class WizardTours {
public:
    // The windows must outlive the tours' use.
    WizardTours(TFormKibbo &kibbo, QWidget &mainWindow, TFormSMSsenderHelp *helpWindow);

    // Builds the tours once; the help window's buttons and the tour chooser follow.
    void BuildWizards();

    int wizardIntroduction() const { return m_wizardIntroduction; }
    int wizardGroups() const { return m_wizardGroups; }
    int wizardSearch() const { return m_wizardSearch; }
    int wizardAccount() const { return m_wizardAccount; }

private:
    QObject *control(const char *name) const;
    // An action button's effect: the first step of the tour the index names at that moment.
    std::function<void()> jumpTo(const int &wizard);
    void addIntroduction();
    void addOverview();
    void addGroups();
    void addSearch();
    void addAccount();
    void addTourButtons();

    TFormKibbo &m_kibbo;
    QWidget &m_mainWindow;
    TFormSMSsenderHelp *m_helpWindow;
    int m_wizardIntroduction = -1;
    int m_wizardGroups = -1;
    int m_wizardSearch = -1;
    int m_wizardAccount = -1;
};
