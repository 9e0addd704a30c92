/*
 * Builds the assistant's tours against the main window's controls, found by object name, and puts
 * a button for each tour on the help window. Each tour records its index right after it is added,
 * and jump actions read that index when pressed, so a tour may point at one built later.
 * BuildWizards clears the engine first, so calling it again rebuilds the tours instead of
 * appending to them.
 */
#include "wizard_tours.h"

#include "form_kibbo.h"
#include "form_sms_sender_help.h"
#include "wizard_engine.h"

#include <QComboBox>
#include <QPushButton>

namespace {

// The caption shared by every action button that jumps to the search tour.
const char *const searchForContacts = "Search for contacts";

}

WizardTours::WizardTours(TFormKibbo &kibbo, QWidget &mainWindow, TFormSMSsenderHelp *helpWindow)
    : m_kibbo(kibbo)
    , m_mainWindow(mainWindow)
    , m_helpWindow(helpWindow)
{
}

QObject *WizardTours::control(const char *name) const
{
    // Searches all descendants of the main window; a name with no match gives nullptr, which
    // leaves the step without a control.
    return m_mainWindow.findChild<QObject *>(QString::fromLatin1(name));
}

std::function<void()> WizardTours::jumpTo(const int &wizard)
{
    // The index is captured by reference, so the jump uses the member's value at press time;
    // addOverview calls this before addSearch has set m_wizardSearch.
    return [this, &wizard] { m_kibbo.JumpTo(wizard, 0); };
}

void WizardTours::BuildWizards()
{
    m_kibbo.engine().clearWizards();
    addIntroduction();
    addOverview();
    addGroups();
    addSearch();
    addAccount();
    // The chooser is put back on its first entry once the tours are rebuilt.
    if (QComboBox *chooser = m_kibbo.tourChooser())
        chooser->setCurrentIndex(0);
    addTourButtons();
}

void WizardTours::addIntroduction()
{
    tipoWizard &tour = m_kibbo.AddWizard(QStringLiteral("Introduction of the Kibbo assistant"));
    // The tour just added is the last one, so its index is the count less one.
    m_wizardIntroduction = m_kibbo.engine().wizardCount() - 1;
    m_kibbo.AddOption(tour, QStringLiteral("Hello, I'm Kibbo!"), control("SpeedButtonKibbo"));
    m_kibbo.AddOption(tour,
        QStringLiteral("My name is short for Kind Interactive Buddy for Beginners' Orientation"), nullptr);
    m_kibbo.AddOption(
        tour, QStringLiteral("I won't do things for you but I'll show you how to go around"), nullptr);
    // Three steps exist at this point, so colours = 4: the action step about to be added gets
    // index 3, and its jump lands on the colour step after it.
    const int colours = int(tour.options.size()) + 1;
    m_kibbo.AddOption(
        tour, QStringLiteral("For Instance, I can show you how to change the program colors!"), nullptr,
        [this, colours] { m_kibbo.JumpTo(m_wizardIntroduction, colours); }, QStringLiteral("Change colors"));
    m_kibbo.AddOption(tour, QStringLiteral("Here are the program colors."), control("ColorBox1"));
}

void WizardTours::addOverview()
{
    tipoWizard &tour = m_kibbo.AddWizard(QStringLiteral("An overview of Sendalix SMS Sender"));
    m_kibbo.AddOption(tour, QStringLiteral("Here you can search for the contacts you want"),
        control("GroupBox1"), jumpTo(m_wizardSearch), QString::fromLatin1(searchForContacts));
    m_kibbo.AddOption(tour, QStringLiteral("The Sendalix internet possibilities start here"),
        control("PanelLogin"), jumpTo(m_wizardAccount), QStringLiteral("How to create an internet account"));
    m_kibbo.AddOption(tour, QStringLiteral("Of course, we did not forget a simple list view."),
        control("DBGridListaFotos"));
    m_kibbo.AddOption(tour, QStringLiteral("This is where I, Kibbo, live!"), control("SpeedButtonKibbo"));
    m_kibbo.AddOption(
        tour, QStringLiteral("Use this to help you navigate through the database"), control("DBNavigator2"));
}

void WizardTours::addGroups()
{
    tipoWizard &tour = m_kibbo.AddWizard(QStringLiteral("How to organize contacts in groups"));
    m_wizardGroups = m_kibbo.engine().wizardCount() - 1;
    // requiredAction must match, character for character, the text that other code passes to
    // setLastActionDone.
    m_kibbo.AddOption(tour, QStringLiteral("Click on the New Group button"), control("BitBtnNewAlbum"))
        .requiredAction
        = QStringLiteral("Clicked New Album Button");
    // The combo box both blinks and must hold text, and that text is checked only when messages
    // are wanted.
    m_kibbo
        .AddOption(tour, QStringLiteral("Write the name of the group to create"), control("ComboBoxAlbums"))
        .requiredText1
        = control("ComboBoxAlbums");
    // Each of these three steps offers the same detour to the search tour, which is built after
    // this one.
    m_kibbo.AddOption(tour, QStringLiteral("Now you can add to the new group the selected contact..."),
        control("BitBtnAddSelectedToAlbum"), jumpTo(m_wizardSearch), QString::fromLatin1(searchForContacts));
    m_kibbo.AddOption(tour, QStringLiteral("... add all the contacts up to the selected one..."),
        control("BitBtnAddUntilCursor"), jumpTo(m_wizardSearch), QString::fromLatin1(searchForContacts));
    m_kibbo.AddOption(tour, QStringLiteral("... or add all the contacts starting from the selected one."),
        control("BitBtnJuntarTodas"), jumpTo(m_wizardSearch), QString::fromLatin1(searchForContacts));
    // The tour's last step is done once CheckBoxShowAlbum is checked.
    m_kibbo
        .AddOption(tour, QStringLiteral("Finally you can see the contacts that you added to the group."),
            control("CheckBoxShowAlbum"))
        .requiredCheckBox
        = control("CheckBoxShowAlbum");
}

void WizardTours::addSearch()
{
    tipoWizard &tour = m_kibbo.AddWizard(QStringLiteral("How to Search for contacts"));
    m_wizardSearch = m_kibbo.engine().wizardCount() - 1;
    m_kibbo.AddOption(
        tour, QStringLiteral("You can search by the name of the contacts"), control("editSearchName"));
    m_kibbo.AddOption(
        tour, QStringLiteral("You can search by the name of country"), control("EditSearchCountryName"));
    m_kibbo.AddOption(
        tour, QStringLiteral("You can search by the country prefix"), control("EditSearchCountryPrefix"));
    m_kibbo.AddOption(
        tour, QStringLiteral("You can search by the number itself"), control("EditSearchPhoneMobile"));
    m_kibbo.AddOption(
        tour, QStringLiteral("To view all contacts just disable the filter"), control("CheckBoxSearches"));
}

void WizardTours::addAccount()
{
    tipoWizard &tour = m_kibbo.AddWizard(QStringLiteral("How to open a free Sendalix account"));
    m_wizardAccount = m_kibbo.engine().wizardCount() - 1;
    // A single step, so its forward caption is Finish, or Return when a return is pending; while
    // ButtonNewUser is hidden, OptionDone skips the action requirement.
    m_kibbo.AddOption(tour, QStringLiteral("Click the New User button"), control("ButtonNewUser"))
        .requiredAction
        = QStringLiteral("Form New User");
}

void WizardTours::addTourButtons()
{
    // Without a help window the tours are still built, only without buttons.
    if (!m_helpWindow)
        return;
    const WizardEngine &engine = m_kibbo.engine();
    for (int tour = 0; tour < engine.wizardCount(); ++tour) {
        // The tour index serves as the tag, so the buttons stand in the engine's tour order, one
        // row each.
        QPushButton *button = m_helpWindow->addTourButton(engine.wizard(tour).title, tour);
        // The help window goes, so it covers neither the main window nor the controls shown.
        QObject::connect(button, &QPushButton::clicked, &m_kibbo, [this, tour] {
            m_helpWindow->close();
            // Each button starts its tour at the first step; here the index is captured by value,
            // unlike in the jump actions.
            m_kibbo.StartWizard(tour, 0);
        });
    }
}
