/*
 * Drives the tour assistant through the real main window, help window and assistant window, and
 * checks what each tour step points at, how every command starts a tour, and how steps wait,
 * return, make way and translate. Each test gets a fresh KibboTour fixture. Its members are built
 * in declaration order, so the main window and the help window exist before the AssistantBinding
 * that joins the assistant to both. Tests reach the WizardEngine through the binding to read
 * positions and the return stack, and press the assistant's own buttons to move through steps.
 * ScriptedDialogs records the messages the program would show, and tests read them through
 * dialogs.shown.
 */
#include "app_folder.h"
#include "assistant_binding.h"
#include "form_contact_manager.h"
#include "form_kibbo.h"
#include "form_new_user.h"
#include "form_sms_sender_help.h"
#include "help_page.h"
#include "language_state.h"
#include "language_switch.h"
#include "scripted_dialogs.h"
#include "send_sms_page.h"
#include "service_session.h"
#include "translator.h"
#include "wizard_tours.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Step texts compared by equality with the assistant's label, so each must match its tour
// definition character for character.
const QString hello = "Hello, I'm Kibbo!";
const QString changeColorsStep = "For Instance, I can show you how to change the program colors!";
const QString searchOverviewStep = "Here you can search for the contacts you want";
const QString internetStep = "The Sendalix internet possibilities start here";
const QString searchByName = "You can search by the name of the contacts";
const QString clickNewGroup = "Click on the New Group button";
const QString colours = "Here are the program colors.";
const QString nameTheGroup = "Write the name of the group to create";
const QString addSelected = "Now you can add to the new group the selected contact...";

// The main window, the help window and the assistant joined as the program joins them.
class KibboTour : public ::testing::Test {
protected:
    // window and help are declared before assistant, so both are fully built when their addresses
    // reach it. Showing the window and pumping events gives the widgets real geometry before any
    // test measures it.
    KibboTour()
        : assistant(window, &help)
    {
        window.setHelpWindow(&help);
        assistant.BuildWizards();
        window.show();
        QApplication::processEvents();
    }

    TFormKibbo &kibbo() { return assistant.window(); }
    WizardEngine &engine() { return assistant.engine(); }
    const WizardTours &tours() { return assistant.tours(); }
    QString label() { return kibbo().labelKibbo()->text(); }
    QString forward() { return kibbo().forwardButton()->text(); }
    // Clicks the forward button, whose caption reads Next, Finish or Return depending on the step
    // and on whether a caller waits.
    void next() { kibbo().forwardButton()->click(); }

    // Looks a control up by objectName among the main window's children. A missing name records a
    // non-fatal failure naming it and returns null.
    template <typename Control> Control *find(const char *name)
    {
        auto *control = window.findChild<Control *>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    ScriptedDialogs dialogs;
    TFormContactManager window;
    TFormSMSsenderHelp help;
    AssistantBinding assistant;
};

} // namespace

// The main window's controls are found by name: a renamed control would stop blinking unseen.
TEST_F(KibboTour, EveryStepPointsAtItsControlOfTheMainWindow)
{
    // One list per tour, indexed by tour number, holding the objectName of each step's control. An
    // empty string marks a step with no control, as in tour 0's steps 1 to 3.
    const QStringList expected[] = {
        { "SpeedButtonKibbo", "", "", "", "ColorBox1" },
        { "GroupBox1", "PanelLogin", "DBGridListaFotos", "SpeedButtonKibbo", "DBNavigator2" },
        { "BitBtnNewAlbum", "ComboBoxAlbums", "BitBtnAddSelectedToAlbum", "BitBtnAddUntilCursor",
            "BitBtnJuntarTodas", "CheckBoxShowAlbum" },
        { "editSearchName", "EditSearchCountryName", "EditSearchCountryPrefix", "EditSearchPhoneMobile",
            "CheckBoxSearches" },
        { "ButtonNewUser" },
    };
    ASSERT_EQ(engine().wizardCount(), 5);
    for (int tour = 0; tour < 5; ++tour) {
        QStringList controls;
        for (const auto &step : engine().wizard(tour).options)
            controls << (step->control ? step->control->objectName() : QString());
        EXPECT_EQ(controls, expected[tour]) << "tour " << tour;
    }
    // Besides blinking controls, the groups tour's second step requires text in ComboBoxAlbums and
    // its sixth step requires CheckBoxShowAlbum; both are compared as pointers.
    EXPECT_EQ(engine().wizard(tours().wizardGroups()).options.at(1)->requiredText1,
        find<QComboBox>("ComboBoxAlbums"));
    EXPECT_EQ(engine().wizard(tours().wizardGroups()).options.at(5)->requiredCheckBox,
        find<QCheckBox>("CheckBoxShowAlbum"));
}

TEST_F(KibboTour, TheWizardsPageHasOneButtonPerTourInRowsThatStartIt)
{
    help.showPage(TFormSMSsenderHelp::WizardsPage);
    QApplication::processEvents();
    QWidget *page = help.wizardsPage();
    // Rows are 43 pixels apart: each 30-pixel button sits 13 pixels above the next, starting 20
    // pixels down, with a 20-pixel margin on each side.
    const int tops[] = { 20, 63, 106, 149, 192 };
    ASSERT_EQ(page->findChildren<QPushButton *>().size(), 5);
    for (int tour = 0; tour < 5; ++tour) {
        auto *button = page->findChild<QPushButton *>(QString("TourButton%1").arg(tour));
        ASSERT_NE(button, nullptr) << tour;
        EXPECT_EQ(button->geometry(), QRect(20, tops[tour], page->width() - 40, 30)) << tour;
        EXPECT_EQ(button->text(), engine().wizard(tour).title);
        // The Tag property carries the tour number the button starts.
        EXPECT_EQ(button->property("Tag").toInt(), tour);
        EXPECT_EQ(button->font().pointSize(), 10);
    }
    // TourButton3 starts tour 3, the search tour, at its first step.
    page->findChild<QPushButton *>("TourButton3")->click();
    EXPECT_TRUE(kibbo().isVisible());
    EXPECT_EQ(kibbo().windowTitle(), "How to Search for contacts");
    EXPECT_EQ(label(), searchByName);
}

TEST_F(KibboTour, EveryCommandStartsItsTourAtTheFirstStep)
{
    QComboBox *chooser = window.helpPage()->kibboCombo();
    const struct {
        const char *command;
        std::function<void()> run;
        QString title;
        QString firstStep;
    } commands[] = {
        { "Search > Wizard", [&] { window.searchWizardAction()->trigger(); }, "How to Search for contacts",
            searchByName },
        { "BitBtn5", [&] { find<QPushButton>("BitBtn5")->click(); }, "How to organize contacts in groups",
            clickNewGroup },
        { "BitBtn6", [&] { find<QPushButton>("BitBtn6")->click(); }, "Introduction of the Kibbo assistant",
            hello },
        { "BitBtn3", [&] { find<QPushButton>("BitBtn3")->click(); }, "Introduction of the Kibbo assistant",
            hello },
        { "SpeedButtonKibbo",
            [&] {
                // SpeedButtonKibbo starts whichever tour the combo shows, so index 1 selects the
                // overview tour first.
                chooser->setCurrentIndex(1);
                find<QToolButton>("SpeedButtonKibbo")->click();
            },
            "An overview of Sendalix SMS Sender", searchOverviewStep },
        { "ComboBoxKibbo",
            [&] {
                chooser->setCurrentIndex(4);
                // Setting the index in code does not emit activated, which Qt emits only for a
                // user's choice, so the signal is emitted here by hand.
                Q_EMIT chooser->activated(4);
            },
            "How to open a free Sendalix account", "Click the New User button" },
    };
    EXPECT_EQ(chooser->currentIndex(), 0) << "building the tours selects the first";
    EXPECT_FALSE(kibbo().isVisible()) << "and starts none";
    for (const auto &command : commands) {
        // Each command starts from a hidden assistant left in the middle of another tour (tour 2,
        // step 3). A command that only showed the window without restarting would fail on the
        // title or the label.
        kibbo().hide();
        engine().start(2, 3);
        command.run();
        EXPECT_TRUE(kibbo().isVisible()) << command.command;
        EXPECT_EQ(kibbo().windowTitle(), command.title) << command.command;
        EXPECT_EQ(label(), command.firstStep) << command.command;
    }
}

TEST_F(KibboTour, ChangeColorsShowsTheColourControlsOnTheirPage)
{
    // The first step of a tour offers neither Previous nor an action.
    kibbo().StartWizard(tours().wizardIntroduction(), 0);
    EXPECT_FALSE(kibbo().previousButton()->isVisible());
    EXPECT_FALSE(kibbo().actionButton()->isVisible());
    // Three Nexts lead from step 0 to step 3.
    next();
    next();
    next();
    ASSERT_EQ(label(), changeColorsStep);
    EXPECT_EQ(forward(), "Next");
    EXPECT_EQ(kibbo().actionButton()->text(), "   Change colors");
    EXPECT_TRUE(kibbo().actionButton()->isVisible());

    // The action jumps inside the same tour to its last step, ColorBox1, so nothing is pushed on
    // the return stack and forward reads Finish.
    kibbo().actionButton()->click();
    EXPECT_EQ(label(), colours);
    EXPECT_TRUE(find<QComboBox>("ColorBox1")->isVisible()) << "its page comes to the front";
    EXPECT_TRUE(engine().returnStack().isEmpty());
    EXPECT_EQ(forward(), "Finish");
    ASSERT_TRUE(kibbo().previousButton()->isVisible());
    // Previous leads back to the step whose action was pressed, not to the step before the colours
    // step.
    kibbo().previousButton()->click();
    EXPECT_EQ(label(), changeColorsStep);

    next();
    EXPECT_EQ(label(), colours);
    next();
    EXPECT_FALSE(kibbo().isVisible()) << "Finish closes the assistant";
}

// A tour started afresh does not carry the return of a tour left before: Exit closes it.
TEST_F(KibboTour, ExitInAFreshTourClosesItWhateverTourWasLeftBefore)
{
    // Tour 1's first action calls another tour and pushes one return; hiding the assistant leaves
    // that entry on the stack.
    kibbo().StartWizard(1, 0);
    kibbo().actionButton()->click();
    ASSERT_EQ(engine().returnStack().size(), 1);
    kibbo().hide();

    help.showPage(TFormSMSsenderHelp::WizardsPage);
    help.show();
    help.wizardsPage()->findChild<QPushButton *>("TourButton2")->click();
    EXPECT_FALSE(help.isVisible()) << "the help window makes way for the tour";
    EXPECT_EQ(label(), clickNewGroup);
    EXPECT_TRUE(engine().returnStack().isEmpty());
    kibbo().exitButton()->click();
    EXPECT_FALSE(kibbo().isVisible());
}

// Every step of every tour shows its control: the page holding it comes to the front and the
// assistant stands beside it, not over it.
TEST_F(KibboTour, EveryStepShowsItsControlBesideTheAssistant)
{
    // Both rectangles are in screen coordinates: the control's top-left is mapped to global, and
    // frameGeometry is already global for a top-level window.
    const auto globalRect
        = [](const QWidget *widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); };
    for (int tour = 0; tour < engine().wizardCount(); ++tour) {
        for (int step = 0; step < int(engine().wizard(tour).options.size()); ++step) {
            SCOPED_TRACE(QString("tour %1 step %2").arg(tour).arg(step).toStdString());
            // Each step is started directly, so its placement does not depend on the steps before
            // it.
            kibbo().StartWizard(tour, step);
            QApplication::processEvents();
            const auto *control = qobject_cast<QWidget *>(engine().currentStep()->control.data());
            const QRect assistantArea = kibbo().frameGeometry();
            // A step without a control must keep the assistant off the main window's middle, which
            // is its frame shrunk by 100 pixels on every side.
            if (!control) {
                EXPECT_FALSE(assistantArea.intersects(window.frameGeometry().adjusted(100, 100, -100, -100)))
                    << "off the middle of the main window";
                continue;
            }
            EXPECT_TRUE(control->isVisible()) << qPrintable(control->objectName());
            EXPECT_FALSE(assistantArea.intersects(globalRect(control))) << qPrintable(control->objectName());
        }
    }
}

TEST_F(KibboTour, ACalledTourEndsWithReturnToTheStepThatCalledIt)
{
    // The overview tour's first action calls the search tour and leaves a return to step 1 0.
    kibbo().StartWizard(1, 0);
    kibbo().actionButton()->click();
    EXPECT_EQ(kibbo().windowTitle(), "How to Search for contacts");
    EXPECT_EQ(label(), searchByName);
    EXPECT_FALSE(kibbo().previousButton()->isVisible()) << "the jump forgot the step before";
    // Four Nexts lead to step 4, the last of the search tour's five steps; forward reads Return
    // because a caller waits.
    for (int step = 1; step < 5; ++step)
        next();
    EXPECT_EQ(forward(), "Return");

    // Return pops the stack and shows the calling step again, with forward back to Next.
    next();
    EXPECT_TRUE(kibbo().isVisible());
    EXPECT_EQ(kibbo().windowTitle(), "An overview of Sendalix SMS Sender");
    EXPECT_EQ(label(), searchOverviewStep);
    EXPECT_EQ(forward(), "Next");
    EXPECT_FALSE(kibbo().watcherTimer()->isActive()) << "a return shows the step without waiting on it";
    EXPECT_TRUE(engine().returnStack().isEmpty());
}

// Inside a called tour Exit acts like Return; only close() hides the assistant.
TEST_F(KibboTour, ExitInsideACalledTourGoesBackInsteadOfClosing)
{
    kibbo().StartWizard(1, 0);
    kibbo().actionButton()->click();
    kibbo().exitButton()->click();
    EXPECT_TRUE(kibbo().isVisible());
    EXPECT_EQ(label(), searchOverviewStep);
    kibbo().close();
    EXPECT_FALSE(kibbo().isVisible());
}

TEST_F(KibboTour, TheGroupsTourSkipsItsFirstStepAfterNewGroupWasClicked)
{
    // New Group is clicked while the assistant is hidden, so the hint dialog shows; the groups
    // tour then starts past its first step, with no Previous.
    find<QPushButton>("BitBtnNewAlbum")->click();
    EXPECT_EQ(dialogs.shown, QStringList { "Enter the name for the new group.  Then, join contacts." })
        << "the hint shows while the assistant is hidden";
    find<QPushButton>("BitBtn5")->click();
    EXPECT_EQ(label(), nameTheGroup);
    EXPECT_FALSE(kibbo().previousButton()->isVisible());
}

TEST_F(KibboTour, TheGroupsTourWaitsForNewGroupThenForAName)
{
    // The first step waits on the New Group click, so the watcher timer polls it.
    find<QPushButton>("BitBtn5")->click();
    ASSERT_EQ(label(), clickNewGroup);
    EXPECT_TRUE(kibbo().watcherTimer()->isActive());
    QElapsedTimer clock;
    clock.start();
    find<QPushButton>("BitBtnNewAlbum")->click();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "no hint while the assistant shows";
    // Waits at most two seconds for the watcher to move on, and requires that it did so within one
    // second of the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return label() == nameTheGroup; }, 2000));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(kibbo().previousButton()->isVisible());

    // A text requirement is never met by itself: only Next checks it.
    QTest::qWait(300);
    EXPECT_EQ(label(), nameTheGroup);
    // Next checks the empty combo text and warns with the requirement message and the step text
    // joined by a newline, staying on the step.
    next();
    EXPECT_EQ(dialogs.shown, QStringList { "You must first input some text:\n" + nameTheGroup });
    EXPECT_EQ(label(), nameTheGroup);
    auto *picker = find<QComboBox>("ComboBoxAlbums");
    // Typing goes into the editable combo's line edit, which is what the text requirement reads.
    QTest::keyClicks(picker->lineEdit(), "Family");
    next();
    EXPECT_EQ(label(), addSelected);

    // The blink blanks the button's caption at once; the next step gives it back first.
    auto *selected = find<QPushButton>("BitBtnAddSelectedToAlbum");
    auto *untilCursor = find<QPushButton>("BitBtnAddUntilCursor");
    // The blink has blanked the caption of the step's button.
    EXPECT_EQ(selected->text(), "");
    next();
    EXPECT_EQ(selected->text(), "Selected");
    EXPECT_EQ(untilCursor->text(), "");
    // Hiding the assistant gives back the caption blanked by the current step's blink.
    kibbo().hide();
    EXPECT_EQ(untilCursor->text(), "Until cursor");
}

TEST_F(KibboTour, TheAccountTourWaitsUntilTheNewUserWindowOpens)
{
    TFormNewUser *newUser = window.sendSmsPage()->newUserWindow();
    kibbo().StartWizard(tours().wizardAccount(), 0);
    // The account tour has a single step, which is its last, so forward reads Finish and no
    // watcher runs.
    EXPECT_EQ(forward(), "Finish");
    EXPECT_FALSE(kibbo().watcherTimer()->isActive()) << "an only step is a last step";
    // Next without the required action warns with "Complete first the action:" and the step text
    // on the next line.
    next();
    EXPECT_EQ(dialogs.shown, QStringList { "Complete first the action:\nClick the New User button" });
    EXPECT_TRUE(kibbo().isVisible());

    // Showing the new-user window records "Form New User" as the last action and hides the
    // assistant.
    newUser->show();
    EXPECT_FALSE(kibbo().isVisible()) << "the new-user window sends the assistant away";
    EXPECT_EQ(engine().lastActionDone(), "Form New User");
    // Restarted, the step's action is now recorded, so Next finishes the tour and closes the
    // assistant.
    kibbo().StartWizard(tours().wizardAccount(), 0);
    next();
    EXPECT_FALSE(kibbo().isVisible());
    // Closing the new-user window clears the last action again.
    newUser->close();
    EXPECT_EQ(engine().lastActionDone(), "");
}

// The new-user window is modal: the assistant would sit over it where it cannot be closed. It
// makes way, and comes back to the overview step that called the account tour.
TEST_F(KibboTour, OpeningTheNewUserWindowFromTheOverviewReturnsToItOnceThatWindowCloses)
{
    // Step 1 of the overview tour is the internet step, whose action calls the account tour.
    kibbo().StartWizard(1, 0);
    next();
    ASSERT_EQ(label(), internetStep);
    kibbo().actionButton()->click();
    EXPECT_EQ(forward(), "Return");
    TFormNewUser *newUser = window.sendSmsPage()->newUserWindow();
    newUser->show();
    EXPECT_FALSE(kibbo().isVisible());
    // Closing the new-user window brings back the calling step and pops its return.
    newUser->close();
    EXPECT_TRUE(kibbo().isVisible());
    EXPECT_EQ(label(), internetStep);
    EXPECT_TRUE(engine().returnStack().isEmpty());
}

// Signed in, the New User button is put away: the account tour can still be finished.
TEST_F(KibboTour, TheAccountTourFinishesWhileSignedIn)
{
    // Signed in, the New User button is put away, so its action requirement is skipped and Next
    // finishes without a warning.
    window.sendSmsPage()->EnterSignedInState();
    kibbo().StartWizard(tours().wizardAccount(), 0);
    next();
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_FALSE(kibbo().isVisible());
}

TEST_F(KibboTour, SigningOutIsRecordedForTheTours)
{
    // Marking the session as signed in first makes the login button's click a sign-out.
    window.sendSmsPage()->session().setSignedIn(true);
    find<QPushButton>("ButtonLoginToSendalix")->click();
    EXPECT_EQ(engine().lastActionDone(), "User is Logged out");
}

TEST_F(KibboTour, PositionsOutsideTheToursShowAnError)
{
    // wizardCount is one past the last tour, so this position is missing, and no blink starts.
    kibbo().StartWizard(engine().wizardCount(), 0);
    EXPECT_EQ(label(), "ERROR : wizard number not available");
    EXPECT_FALSE(kibbo().blinkTimer()->isActive());
    // Tour 0 has five steps, so option 9 is missing; the window title still shows tour 0's title.
    kibbo().StartWizard(0, 9);
    EXPECT_EQ(label(), "ERROR : option number not available");
    EXPECT_EQ(kibbo().windowTitle(), "Introduction of the Kibbo assistant");
}

TEST_F(KibboTour, PortugueseReachesTheTourTitlesAndTheSteps)
{
    // Points the program at the test data folder so the dictionary loads; the language state is
    // saved to be restored at the end.
    AppFolder::setPath(SENDALIX_DATA_DIR);
    LoadDictionary();
    const LanguageState saved = LanguageState::instance();
    LanguageSwitch language;
    language.setWindows({ &window, &kibbo(), &help });
    language.attachToMainWindow(&window);
    assistant.followLanguage(language);
    // A switch while the blink has taken a button's caption away.
    kibbo().StartWizard(tours().wizardGroups(), 2);
    auto *selected = find<QPushButton>("BitBtnAddSelectedToAlbum");
    ASSERT_EQ(selected->text(), "");
    language.SwitchToPortuguese();
    EXPECT_EQ(selected->text(), "") << "the blink goes on";
    EXPECT_TRUE(kibbo().blinkTimer()->isActive());
    // Next restores the caption in the new language.
    next();
    EXPECT_EQ(selected->text(), Translate("Selected"));

    const QString title = Translate("Introduction of the Kibbo assistant");
    // If the title had no Portuguese translation, the checks below would pass in English and prove
    // nothing.
    ASSERT_NE(title, "Introduction of the Kibbo assistant");
    EXPECT_EQ(window.helpPage()->kibboCombo()->itemText(0), title);
    EXPECT_EQ(help.wizardsPage()->findChild<QPushButton *>("TourButton0")->text(), title);
    find<QPushButton>("BitBtn6")->click();
    EXPECT_EQ(kibbo().windowTitle(), title);
    EXPECT_EQ(label(), Translate(hello));
    EXPECT_EQ(forward(), Translate("Next"));

    language.SwitchToEnglish();
    EXPECT_EQ(window.helpPage()->kibboCombo()->itemText(0), "Introduction of the Kibbo assistant");
    // Restores the process-wide language state and application folder so later tests start in
    // English from the executable's folder.
    LanguageState::instance() = saved;
    AppFolder::resetToExecutableFolder();
}
