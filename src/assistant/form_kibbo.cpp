/*
 * Runs the guide window that walks the user through the tours kept in WizardEngine. ShowOption
 * draws the current step: its text, the blinking control, the action and forward captions, the tab
 * pages to turn and a place beside the control. It may also pass over a step that is already done.
 * One timer ticks the ControlBlinker; the other polls OptionDone and moves on when the step is
 * met. RestoreBlink stops both timers and puts the control's look back, and it runs before the
 * window hides, closes or moves to another step.
 */
#include "form_kibbo.h"

#include "assistant_placement.h"
#include "dialogs.h"
#include "tab_sheet.h"
#include "translator.h"
#include "widget_helpers.h"
#include "wizard_engine.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QSize clientArea(337, 115);
const QColor teal(0, 128, 128);
constexpr int blinkInterval = 500;
constexpr int watchInterval = 100;

QPushButton *newButton(const char *name, const char *caption, QWidget *parent)
{
    auto *button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Hidden buttons keep their room, so the others stay where the user expects them.
    QSizePolicy policy = button->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    button->setSizePolicy(policy);
    return button;
}

void runTimer(QTimer *timer, bool running)
{
    if (running)
        timer->start();
    else
        timer->stop();
}

QTimer *newTimer(const char *name, int interval, QObject *parent)
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(interval);
    return timer;
}

} // namespace

TFormKibbo::TFormKibbo(WizardEngine &engine, QWidget *parent)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
    , m_engine(engine)
    , m_labelKibbo(new QLabel(this))
    , m_bitBtnBotaoAccao(newButton("BitBtnBotaoAccao", "", this))
    , m_bitBtnPrevious(newButton("BitBtnPrevious", "Previous", this))
    , m_bitBtn1(newButton("BitBtn1", "Exit", this))
    , m_bitBtnForward(newButton("BitBtnForward", "Next", this))
    , m_timerKibbo(newTimer("TimerKibbo", blinkInterval, this))
    , m_timerVerificaSeAccaoFoiCumprida(newTimer("TimerVerificaSeAccaoFoiCumprida", watchInterval, this))
{
    setObjectName(QStringLiteral("FormKibbo"));
    setWindowTitle(QStringLiteral("Kibbo - Kind Interactive Buddy for Beginners' Orientation"));
    setFixedSize(clientArea);
    PaintWhiteBackground(this);

    m_labelKibbo->setObjectName(QStringLiteral("LabelKibbo"));
    m_labelKibbo->setAlignment(Qt::AlignCenter);
    m_labelKibbo->setWordWrap(true);
    QFont bold = m_labelKibbo->font();
    bold.setBold(true);
    m_labelKibbo->setFont(bold);
    QPalette tealText = m_labelKibbo->palette();
    tealText.setColor(QPalette::WindowText, teal);
    m_labelKibbo->setPalette(tealText);
    m_bitBtnBotaoAccao->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    m_bitBtnBotaoAccao->hide();
    m_bitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    // The action button spans the three columns above Previous, Exit and Next, and equal stretch
    // keeps those three the same width.
    auto *buttons = new QGridLayout;
    buttons->addWidget(m_bitBtnBotaoAccao, 0, 0, 1, 3);
    buttons->addWidget(m_bitBtnPrevious, 1, 0);
    buttons->addWidget(m_bitBtn1, 1, 1);
    buttons->addWidget(m_bitBtnForward, 1, 2);
    for (int column = 0; column < 3; ++column)
        buttons->setColumnStretch(column, 1);
    buttons->setVerticalSpacing(3);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(3);
    layout->addWidget(m_labelKibbo, 1);
    layout->addLayout(buttons);

    connect(m_bitBtnForward, &QPushButton::clicked, this, &TFormKibbo::BitBtnForwardClick);
    connect(m_bitBtnPrevious, &QPushButton::clicked, this, &TFormKibbo::BitBtnPreviousClick);
    connect(m_bitBtnBotaoAccao, &QPushButton::clicked, this, &TFormKibbo::BitBtnBotaoAccaoClick);
    // Exit goes through close(), so closeEvent can turn it into a return to a calling tour.
    connect(m_bitBtn1, &QPushButton::clicked, this, &QWidget::close);
    connect(m_timerKibbo, &QTimer::timeout, this, &TFormKibbo::BlinkTick);
    connect(m_timerVerificaSeAccaoFoiCumprida, &QTimer::timeout, this,
        &TFormKibbo::TimerVerificaSeAccaoFoiCumpridaTimer);
}

// When a tour chooser exists, the title is also added to it; tourCaption reads chooser item n as
// the title of wizard n.
tipoWizard &TFormKibbo::AddWizard(const QString &title)
{
    tipoWizard &wizard = m_engine.AddWizard(title);
    if (m_tourChooser)
        m_tourChooser->addItem(title);
    return wizard;
}

tipoOpcaoWizard &TFormKibbo::AddOption(tipoWizard &wizard, const QString &text, QObject *control,
    std::function<void()> action, const QString &actionCaption)
{
    return m_engine.AddOption(wizard, text, control, std::move(action), actionCaption);
}

// Hiding first makes hideEvent restore the blink, and showing again runs FormShow, which draws the
// new tour's step.
void TFormKibbo::StartWizard(int wizard, int option)
{
    hide();
    m_engine.start(wizard, option);
    show();
    raise();
}

// Redraws as going forward, so a step that is already done may be passed over.
void TFormKibbo::JumpTo(int wizard, int option)
{
    m_engine.goTo(wizard, option);
    ShowOption(false);
}

// The old control's look comes back before the new control is chosen. The jump return is recorded
// before the forward caption is read. The skip check runs after placing the window but before
// recordArrival.
void TFormKibbo::ShowOption(bool goingBack)
{
    RestoreBlink();
    const WizardEngine::Position position = m_engine.position();
    // With no wizard, even the title is left alone; with no option, the title still shows the
    // tour.
    if (position == WizardEngine::Position::WizardMissing) {
        showError("ERROR : wizard number not available");
        return;
    }
    setWindowTitle(tourCaption());
    if (position == WizardEngine::Position::OptionMissing) {
        showError("ERROR : option number not available");
        return;
    }
    const tipoOpcaoWizard &step = *m_engine.currentStep();
    m_labelKibbo->setText(Translate(step.text));
    m_blinker.setHighlightedControl(step.control);
    runTimer(m_timerKibbo, step.control != nullptr);

    // Before the forward caption: a jump onto a tour's only step must read "Return" there.
    m_engine.recordJumpReturn();
    const bool hasAction = !step.actionCaption.isEmpty();
    m_bitBtnBotaoAccao->setText(QStringLiteral("   ") + Translate(step.actionCaption));
    m_bitBtnBotaoAccao->setVisible(hasAction);
    switch (m_engine.forwardCaption()) {
    case WizardEngine::ForwardCaption::Next:
        m_bitBtnForward->setText(Translate(QStringLiteral("Next")));
        break;
    case WizardEngine::ForwardCaption::Return:
        m_bitBtnForward->setText(Translate(QStringLiteral("Return")));
        break;
    case WizardEngine::ForwardCaption::Finish:
        m_bitBtnForward->setText(Translate(QStringLiteral("Finish")));
        break;
    }
    turnToStepPage(step);
    placeBesideStep(step);

    // A step whose requirement is already met is passed over going forward.
    if (!goingBack && !hasAction && !m_engine.onLastStep() && OptionDone(false)) {
        BitBtnForwardClick();
        return;
    }
    m_engine.recordArrival(goingBack);
    m_bitBtnPrevious->setVisible(m_engine.previousAvailable());
    if (auto *focus = qobject_cast<QWidget *>(step.focusControl))
        focus->setFocus();
    // The first tick runs at once so the control blinks without waiting 500 ms; when the step
    // names no control, the tick does nothing.
    BlinkTick();
    // Polling starts only going forward and never on the last step, so going back never moves the
    // user on by itself.
    runTimer(m_timerVerificaSeAccaoFoiCumprida, !goingBack && !m_engine.onLastStep());
}

void TFormKibbo::showError(const char *text)
{
    m_labelKibbo->setText(Translate(QString::fromLatin1(text)));
}

QString TFormKibbo::tourCaption() const
{
    const int wizard = m_engine.currentWizard();
    if (m_tourChooser && wizard < m_tourChooser->count())
        return m_tourChooser->itemText(wizard);
    return Translate(m_engine.wizard(wizard).title);
}

// The pages holding the step's control come to the front, so the control can be seen; a step
// that asks the user to choose the page leaves that to the user.
void TFormKibbo::turnToStepPage(const tipoOpcaoWizard &step)
{
    if (step.tabPageControl)
        return;
    // Walks from the control up through its parents. Each ancestor for which PageControlOf gives a
    // tab widget becomes that widget's current page, so pages nested inside pages all turn.
    for (QObject *page = step.control; page; page = page->parent()) {
        if (QTabWidget *pages = PageControlOf(page))
            pages->setCurrentWidget(static_cast<QWidget *>(page));
    }
}

void TFormKibbo::placeBesideStep(const tipoOpcaoWizard &step)
{
    auto *control = qobject_cast<QWidget *>(step.control.data());
    // A hidden or missing control falls back to m_homeWindow; when neither is there, the window
    // stays where it is.
    QWidget *target = control && control->isVisible() ? control : m_homeWindow.data();
    if (!target)
        return;
    // A window is measured by its frame and a child widget by its global rectangle, matching the
    // frame size passed for this window.
    const QRect area = target->isWindow() ? target->frameGeometry()
                                          : QRect(target->mapToGlobal(QPoint(0, 0)), target->size());
    move(PlaceBeside(area, frameGeometry().size(), target->screen()->availableGeometry()));
}

void TFormKibbo::makeWayForModalWindow()
{
    if (!isVisible())
        return;
    // Remembers whether a calling tour is waiting, since only then does the window come back after
    // the modal window.
    m_returnAfterModalWindow = !m_engine.returnStack().isEmpty();
    RestoreBlink();
    hide();
}

void TFormKibbo::comeBackAfterModalWindow()
{
    if (!m_returnAfterModalWindow)
        return;
    m_returnAfterModalWindow = false;
    show();
    // show() first redraws the current step through showEvent, and ReturnFromWizard then moves to
    // the calling step.
    ReturnFromWizard();
}

bool TFormKibbo::OptionDone(bool showMessages)
{
    const WizardEngine::Requirements requirements = m_engine.OptionDone(showMessages, m_probe);
    // Each warning names what the step asks for.
    const tipoOpcaoWizard *step = m_engine.currentStep();
    for (const QString &warning : requirements.failures)
        ShowMessage(
            Translate(warning) + QStringLiteral(":\n") + Translate(step->text), Dialogs::Kind::Warning);
    return requirements.done;
}

bool TFormKibbo::ReturnFromWizard()
{
    // Gives false when no calling tour is waiting, and the caller then ends or closes as usual.
    if (!m_engine.takeReturn())
        return false;
    ShowOption(true);
    return true;
}

void TFormKibbo::RestoreBlink()
{
    m_timerKibbo->stop();
    m_timerVerificaSeAccaoFoiCumprida->stop();
    // An odd number of ticks leaves the blink look up, so one more tick puts the control's own
    // look back.
    if (m_blinker.blinkOn())
        BlinkTick();
}

void TFormKibbo::BlinkTick()
{
    m_blinker.BlinkTick();
}

void TFormKibbo::holdBlink()
{
    // Remembers which timers were running before RestoreBlink stops them, so that resumeBlink
    // restarts only those.
    m_blinkHeld = m_timerKibbo->isActive();
    m_watchHeld = m_timerVerificaSeAccaoFoiCumprida->isActive();
    RestoreBlink();
}

void TFormKibbo::resumeBlink()
{
    if (m_blinkHeld) {
        m_timerKibbo->start();
        BlinkTick();
    }
    if (m_watchHeld)
        m_timerVerificaSeAccaoFoiCumprida->start();
    m_blinkHeld = false;
    m_watchHeld = false;
}

void TFormKibbo::BitBtnForwardClick()
{
    if (!OptionDone(true))
        return;
    if (m_engine.onLastStep()) {
        // On the last step, a tour called from another goes back there; otherwise the window
        // closes.
        if (!ReturnFromWizard())
            close();
        return;
    }
    m_engine.advance();
    ShowOption(false);
}

void TFormKibbo::BitBtnPreviousClick()
{
    m_engine.goBack();
    ShowOption(true);
}

void TFormKibbo::BitBtnBotaoAccaoClick()
{
    if (!m_engine.runAction())
        showError("ERROR : no procedure associated with action!");
}

void TFormKibbo::TimerVerificaSeAccaoFoiCumpridaTimer()
{
    // Checks silently every 100 ms; when the step is met, BitBtnForwardClick checks once more,
    // with messages, before moving on.
    if (OptionDone(false))
        BitBtnForwardClick();
}

void TFormKibbo::FormShow()
{
    m_engine.forgetLastStep();
    ShowOption(false);
}

void TFormKibbo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only shows made by the program redraw the step; shows from the window system do not, and the
    // same holds for hides stopping the blink.
    if (!event->spontaneous())
        FormShow();
}

void TFormKibbo::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        RestoreBlink();
}

// Closing inside a tour that another one called goes back to the calling step instead.
void TFormKibbo::closeEvent(QCloseEvent *event)
{
    if (ReturnFromWizard()) {
        event->ignore();
        return;
    }
    RestoreBlink();
    event->accept();
}
