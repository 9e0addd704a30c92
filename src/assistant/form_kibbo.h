#pragma once

#include "control_blinker.h"
#include "widget_requirement_probe.h"

#include <QComboBox>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class WizardEngine;
struct tipoOpcaoWizard;
struct tipoWizard;

// Kibbo, the assistant window: shows one step of a tour at a time, makes the step's control
// blink, offers the step's action button and moves on when what the step waits for is done.
// The engine decides where the tour goes; this window shows it.
class TFormKibbo : public QWidget {
    Q_OBJECT
public:
    explicit TFormKibbo(WizardEngine &engine, QWidget *parent = nullptr);

    WizardEngine &engine() const { return m_engine; }
    // The main window's tour chooser: every tour's title is listed there, and a running tour's
    // caption is read back from it, so it follows the interface language.
    void setTourChooser(QComboBox *chooser) { m_tourChooser = chooser; }
    QComboBox *tourChooser() const { return m_tourChooser; }
    // The window the assistant stands beside while a step points at no control.
    void setHomeWindow(QWidget *window) { m_homeWindow = window; }

    tipoWizard &AddWizard(const QString &title);
    tipoOpcaoWizard &AddOption(tipoWizard &wizard, const QString &text, QObject *control,
        std::function<void()> action = {}, const QString &actionCaption = {});

    void StartWizard(int wizard, int option);
    // What an action button does: shows another step going forward, so that the engine
    // remembers the step whose button was pressed.
    void JumpTo(int wizard, int option);
    void ShowOption(bool goingBack);
    bool OptionDone(bool showMessages);
    bool ReturnFromWizard();
    void RestoreBlink();
    void BlinkTick();
    // While the windows are translated the blinking control shows its own look, so that a
    // caption the blink took away is translated too.
    void holdBlink();
    void resumeBlink();
    // A modal window opens: the assistant could neither be read beside it nor be closed, so it
    // goes, and comes back to a tour that called the one shown once that window has closed.
    void makeWayForModalWindow();
    void comeBackAfterModalWindow();

    QLabel *labelKibbo() const { return m_labelKibbo; }
    QPushButton *actionButton() const { return m_bitBtnBotaoAccao; }
    QPushButton *previousButton() const { return m_bitBtnPrevious; }
    QPushButton *exitButton() const { return m_bitBtn1; }
    QPushButton *forwardButton() const { return m_bitBtnForward; }
    QTimer *blinkTimer() const { return m_timerKibbo; }
    QTimer *watcherTimer() const { return m_timerVerificaSeAccaoFoiCumprida; }
    const ControlBlinker &blinker() const { return m_blinker; }

    void BitBtnForwardClick();
    void BitBtnPreviousClick();
    void BitBtnBotaoAccaoClick();
    void TimerVerificaSeAccaoFoiCumpridaTimer();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void showError(const char *text);
    QString tourCaption() const;
    void turnToStepPage(const tipoOpcaoWizard &step);
    void placeBesideStep(const tipoOpcaoWizard &step);

    WizardEngine &m_engine;
    WidgetRequirementProbe m_probe;
    ControlBlinker m_blinker;
    QPointer<QComboBox> m_tourChooser;
    QPointer<QWidget> m_homeWindow;
    bool m_returnAfterModalWindow = false;
    bool m_blinkHeld = false;
    bool m_watchHeld = false;

    QLabel *m_labelKibbo;
    QPushButton *m_bitBtnBotaoAccao;
    QPushButton *m_bitBtnPrevious;
    QPushButton *m_bitBtn1;
    QPushButton *m_bitBtnForward;
    QTimer *m_timerKibbo;
    QTimer *m_timerVerificaSeAccaoFoiCumprida;
};
