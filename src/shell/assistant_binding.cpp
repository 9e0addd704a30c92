/*
 * Creates the assistant window over the wizard engine and the tours that steer it. Actions
 * reported by the list page and the service session are passed into the engine as its last action
 * done. The assistant is told when the new-user window opens and finishes. followLanguage links
 * the blink hold and resume to a language change.
 */
#include "assistant_binding.h"

#include "form_contact_manager.h"
#include "form_kibbo.h"
#include "form_new_user.h"
#include "help_page.h"
#include "language_switch.h"
#include "list_page.h"
#include "send_sms_page.h"
#include "service_session.h"
#include "wizard_tours.h"

// The assistant has no parent window: it stays on top of whichever window the user is in.
AssistantBinding::AssistantBinding(TFormContactManager &mainWindow, TFormSMSsenderHelp *helpWindow)
    : m_kibbo(std::make_unique<TFormKibbo>(m_engine))
    , m_tours(std::make_unique<WizardTours>(*m_kibbo, mainWindow, helpWindow))
{
    // m_kibbo is built with a reference to m_engine, and m_tours with *m_kibbo, so the members
    // must be constructed in that order.
    TFormKibbo *kibbo = m_kibbo.get();
    kibbo->setTourChooser(mainWindow.helpPage()->kibboCombo());
    kibbo->setHomeWindow(&mainWindow);
    mainWindow.setAssistant(kibbo, m_tours.get());

    ListPage *list = mainWindow.listPage();
    list->setAssistantShowing([kibbo] { return kibbo->isVisible(); });
    // List actions reach the engine's last-action field, which the tours wait on.
    QObject::connect(list, &ListPage::actionDone, &m_engine, &WizardEngine::setLastActionDone);
    SendSmsPage *send = mainWindow.sendSmsPage();
    QObject::connect(
        &send->session(), &ServiceSession::actionDone, &m_engine, &WizardEngine::setLastActionDone);
    // makeWayForModalWindow runs when the new-user window opens, and comeBackAfterModalWindow when
    // it finishes with any result.
    QObject::connect(send->newUserWindow(), &TFormNewUser::opened, kibbo, &TFormKibbo::makeWayForModalWindow);
    QObject::connect(send->newUserWindow(), &QDialog::finished, kibbo, &TFormKibbo::comeBackAfterModalWindow);
}

AssistantBinding::~AssistantBinding() = default;

void AssistantBinding::BuildWizards()
{
    m_tours->BuildWizards();
}

void AssistantBinding::followLanguage(LanguageSwitch &languageSwitch)
{
    // Blinking is held when a language change starts and resumed once it has been applied.
    QObject::connect(
        &languageSwitch, &LanguageSwitch::languageChanging, m_kibbo.get(), &TFormKibbo::holdBlink);
    QObject::connect(
        &languageSwitch, &LanguageSwitch::languageChanged, m_kibbo.get(), &TFormKibbo::resumeBlink);
}
