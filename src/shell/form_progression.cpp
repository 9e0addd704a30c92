/*
 * A fixed-size, always-on-top progress window with a bar from 0 to 100, a cancel button and a
 * timer that polls the source every 250 ms. A showing started by the program resets the bar and
 * the cancel flag, and starts the timer if a source is set. Closing stops the timer, runs the bar
 * up to full, then restores the default caption, clears the source and shows the cancel button
 * again. Cancel raises the flag and closes the window.
 */
#include "form_progression.h"

#include "translator.h"

#include <QCloseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>

namespace {
const QColor moneyGreen(192, 220, 192);
}

// CustomizeWindowHint together with only WindowTitleHint gives a title bar without the usual
// system buttons.
TformProgression::TformProgression(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , m_progressBar(new QProgressBar(this))
    , m_cancelButton(new QPushButton("CANCEL", this))
    , m_timer(new QTimer(this))
{
    setObjectName("formProgression");
    setWindowTitle("Please, wait...");
    setFixedSize(604, 116);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, moneyGreen);
    setPalette(colours);
    setAutoFillBackground(true);

    m_progressBar->setObjectName("ProgressBar1");
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    m_progressBar->setGeometry(16, 16, 572, 33);

    m_cancelButton->setObjectName("buttonCANCEL");
    m_cancelButton->setGeometry(252, 68, 100, 33);
    connect(m_cancelButton, &QPushButton::clicked, this, &TformProgression::buttonCANCELClick);

    m_timer->setObjectName("Timer1");
    // 250 ms means the source is polled four times a second.
    m_timer->setInterval(250);
    connect(m_timer, &QTimer::timeout, this, &TformProgression::Timer1Timer);
}

void TformProgression::setCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void TformProgression::setCancelVisible(bool visible)
{
    m_cancelButton->setVisible(visible);
}

void TformProgression::setSource(Source source)
{
    m_source = std::move(source);
}

void TformProgression::setPosition(int percent)
{
    // The bar ignores values outside its range; a source running past it still means full or empty.
    m_progressBar->setValue(qBound(0, percent, 100));
}

int TformProgression::position() const
{
    return m_progressBar->value();
}

void TformProgression::show()
{
    centreOnScreen();
    QWidget::show();
    // The long operation runs on the user-interface thread and may not return to the event loop
    // soon, so the window is painted straight away.
    repaint();
}

void TformProgression::tick()
{
    Timer1Timer();
}

bool TformProgression::cancelled() const
{
    return m_cancelled;
}

void TformProgression::close()
{
    QWidget::close();
}

void TformProgression::Timer1Timer()
{
    if (m_source)
        setPosition(m_source());
}

void TformProgression::buttonCANCELClick()
{
    // The caption is saved and restored after closing, so the next showing has its normal text.
    // The repaint makes "Canceling..." visible before close() blocks while the bar fills.
    const QString caption = m_cancelButton->text();
    m_cancelButton->setText(Translate("Canceling..."));
    m_cancelButton->setEnabled(false);
    m_cancelButton->repaint();
    m_cancelled = true;
    close();
    m_cancelButton->setText(caption);
    m_cancelButton->setEnabled(true);
}

void TformProgression::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimising;
    // only a showing started by the program resets the state.
    if (!event->spontaneous())
        FormShow();
}

void TformProgression::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TformProgression::FormShow()
{
    m_progressBar->setValue(0);
    m_cancelled = false;
    if (m_source)
        m_timer->start();
}

void TformProgression::FormClose()
{
    // Stopped first, so no poll can move the bar during the fill.
    m_timer->stop();
    // The bar always runs to full before the window goes.
    while (m_progressBar->value() < 100) {
        // The bar rises in steps of 10, and the last step is only what is left. From 95 a single
        // step of 5 is made; from 0 there are ten steps, about one second.
        m_progressBar->setValue(m_progressBar->value() + qMin(10, 100 - m_progressBar->value()));
        m_progressBar->repaint();
        // The pause blocks the user-interface thread; the repaint above keeps each step visible.
        QThread::msleep(100);
    }
    setWindowTitle(Translate("Please, wait..."));
    m_source = nullptr;
    m_cancelButton->setVisible(true);
}

void TformProgression::centreOnScreen()
{
    if (const QScreen *screen = this->screen()) {
        QRect frame = frameGeometry();
        // The whole frame, decorations included, is centred in the screen's available area.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}
