/*
 * Builds the start-up window in code: a painted picture, a progress bar that a quarter-second
 * timer advances by one step, and three buttons that stay hidden until ShowStartChoices swaps the
 * bar for either the welcome button or the two language buttons. The loader may call setProgress
 * at any time, then calls ShowStartChoices; any of the buttons closes the window, and every hide,
 * closing included, emits hidden(). Once the bar is hidden, the timer stops itself on its next
 * tick. In developer mode an event filter on the picture lets a double-click hide the window.
 */
#include "splash_screen_contacts.h"

#include "settings_file.h"

#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// The window, the gradient and every hard-coded coordinate below assume this 598 by 493 size.
constexpr QSize splashSize(598, 493);

void drawBubble(QPainter &painter, const QRectF &box, const QColor &colour, const QString &text)
{
    // Three points whose middle one lies 34 px below and left of the box's bottom edge, so the
    // tail points down and to the left.
    QPolygonF tail;
    tail << QPointF(box.left() + 50, box.bottom() - 20) << QPointF(box.left() + 34, box.bottom() + 34)
         << QPointF(box.left() + 92, box.bottom() - 20);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(box, 28, 28);
    painter.drawPolygon(tail);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 30, QFont::Bold));
    painter.drawText(box, Qt::AlignCenter, text);
}

void drawContactCard(QPainter &painter, const QPointF &origin, const QColor &colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 225));
    painter.drawRoundedRect(QRectF(origin, QSizeF(150, 62)), 10, 10);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(origin + QPointF(12, 10), QSizeF(24, 24)));
    // Qt counts angles in sixteenths of a degree, so 0 to 180 * 16 keeps the upper half of the
    // ellipse, which sits below the head circle drawn above it.
    painter.drawChord(QRectF(origin + QPointF(6, 34), QSizeF(36, 40)), 0, 180 * 16);
    painter.setBrush(QColor(190, 200, 210));
    painter.drawRoundedRect(QRectF(origin + QPointF(52, 16), QSizeF(84, 9)), 4, 4);
    painter.drawRoundedRect(QRectF(origin + QPointF(52, 36), QSizeF(60, 9)), 4, 4);
}

QPixmap splashPicture()
{
    QPixmap picture(splashSize);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    // Runs top to bottom: dark blue at the top, a lighter blue at 65% of the height, nearly white
    // at the bottom edge.
    QLinearGradient sky(0, 0, 0, splashSize.height());
    sky.setColorAt(0, QColor(18, 64, 122));
    sky.setColorAt(0.65, QColor(32, 132, 178));
    sky.setColorAt(1, QColor(222, 238, 246));
    painter.fillRect(picture.rect(), sky);

    painter.setPen(Qt::NoPen);
    // Alpha 22 of 255 makes these circles faint; both reach past the picture's edges.
    painter.setBrush(QColor(255, 255, 255, 22));
    painter.drawEllipse(QPointF(520, 60), 170, 170);
    painter.drawEllipse(QPointF(40, 380), 120, 120);

    drawBubble(painter, QRectF(40, 44, 190, 104), QColor(244, 140, 36), QStringLiteral("SMS"));
    drawContactCard(painter, QPointF(396, 170), QColor(244, 140, 36));
    drawContactCard(painter, QPointF(416, 244), QColor(60, 170, 90));

    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 40, QFont::Bold));
    painter.drawText(QPointF(40, 226), QStringLiteral("Sendalix"));
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 22));
    painter.drawText(QPointF(44, 266), QStringLiteral("SMS Sender"));
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14, QFont::Normal, true));
    painter.drawText(QPointF(46, 302), QStringLiteral("Contact Manager"));
    return picture;
}

}

TsplashScreenContacts::TsplashScreenContacts(QString settingsFilePath, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_settingsFilePath(std::move(settingsFilePath))
    , m_image1(new QLabel(this))
    , m_progressBarSplash(new QProgressBar(this))
    , m_timer1(new QTimer(this))
    , m_bitBtn3(new QPushButton(QStringLiteral("Welcome to Sendalix SMS Sender"), this))
    , m_bitBtnEnglish(new QPushButton(QStringLiteral("English   "), this))
    , m_bitBtnPortuguese(new QPushButton(QStringLiteral("   Português"), this))
{
    setObjectName(QStringLiteral("splashScreenContacts"));
    setFixedSize(splashSize);
    // Centred on the primary screen's available area; without a screen the window keeps its
    // default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setGeometry(rect());
    m_image1->setPixmap(splashPicture());
    // The filter routes the label's events through eventFilter, which is how a double-click on the
    // picture reaches this window.
    m_image1->installEventFilter(this);

    m_progressBarSplash->setObjectName(QStringLiteral("ProgressBarSplash"));
    m_progressBarSplash->setRange(0, 100);
    m_progressBarSplash->setValue(0);
    m_progressBarSplash->setTextVisible(false);
    // The bar (y 430 to 448) lies inside the button row (y 412 to 456), so ShowStartChoices hides
    // it before showing buttons.
    m_progressBarSplash->setGeometry(48, 430, 502, 18);

    m_bitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    // Same row as the two language buttons; ShowStartChoices shows either this one or those two,
    // never both.
    m_bitBtn3->setGeometry(124, 412, 350, 44);
    m_bitBtnEnglish->setObjectName(QStringLiteral("BitBtnEnglish"));
    m_bitBtnEnglish->setGeometry(124, 412, 160, 44);
    m_bitBtnPortuguese->setObjectName(QStringLiteral("BitBtnPortuguese"));
    m_bitBtnPortuguese->setGeometry(314, 412, 160, 44);
    for (QPushButton *button : { m_bitBtn3, m_bitBtnEnglish, m_bitBtnPortuguese }) {
        QFont font = button->font();
        font.setPointSize(11);
        font.setBold(true);
        button->setFont(font);
        button->hide();
        // All three buttons call BitBtn3Click with themselves as sender, which tells the
        // Portuguese button apart from the others.
        connect(button, &QPushButton::clicked, this, [this, button] { BitBtn3Click(button); });
    }

    m_timer1->setObjectName(QStringLiteral("Timer1"));
    // One percent per 250 ms: unaided, the bar goes from 0 to 100 in 25 seconds, while setProgress
    // from the loader can move it further at once.
    m_timer1->setInterval(250);
    connect(m_timer1, &QTimer::timeout, this, &TsplashScreenContacts::Timer1Timer);
    m_timer1->start();
}

void TsplashScreenContacts::setPortugueseSwitch(std::function<void()> switchToPortuguese)
{
    m_switchToPortuguese = std::move(switchToPortuguese);
}

int TsplashScreenContacts::progress() const
{
    return m_progressBarSplash->value();
}

void TsplashScreenContacts::setProgress(int percent)
{
    // Clamps to 0..100, so a tick at 100 gives 101, which stays 100.
    m_progressBarSplash->setValue(qBound(0, percent, 100));
}

void TsplashScreenContacts::Timer1Timer()
{
    // ShowStartChoices hides the bar, so the timer stops on its next tick instead of running on.
    if (m_progressBarSplash->isHidden()) {
        m_timer1->stop();
        return;
    }
    setProgress(progress() + 1);
}

void TsplashScreenContacts::ShowStartChoices(bool resumed)
{
    m_progressBarSplash->hide();
    // A resumed start or an existing settings file counts as a returning user; otherwise it is a
    // first run and the language buttons appear.
    const bool welcome = resumed || QFile::exists(m_settingsFilePath);
    m_bitBtn3->setVisible(welcome);
    m_bitBtnEnglish->setVisible(!welcome);
    m_bitBtnPortuguese->setVisible(!welcome);
    if (welcome && !resumed) {
        // Already in the language it greets in, so not looked up.
        if (SettingsFile::firstLine(m_settingsFilePath) == QLatin1String("Portuguese"))
            m_bitBtn3->setText(QStringLiteral("Bem-vindo ao Sendalix SMS Sender"));
    }
    // repaint paints at once rather than waiting for the event loop.
    repaint();
    if (welcome && !resumed)
        m_bitBtn3->setFocus();
}

void TsplashScreenContacts::BitBtn3Click(QObject *sender)
{
    // The callback runs before closing, and only for the Portuguese button when a callback has
    // been set; English and the welcome button just close.
    if (sender == m_bitBtnPortuguese && m_switchToPortuguese)
        m_switchToPortuguese();
    close();
}

bool TsplashScreenContacts::eventFilter(QObject *watched, QEvent *event)
{
    // Hides without closing, which still emits hidden(); passing the event on to the base class
    // leaves the label's own handling unchanged.
    if (watched == m_image1 && event->type() == QEvent::MouseButtonDblClick && m_developerMode)
        hide();
    return QWidget::eventFilter(watched, event);
}

void TsplashScreenContacts::hideEvent(QHideEvent *event)
{
    // Runs for every hide, so a button's close() emits hidden() as well.
    QWidget::hideEvent(event);
    Q_EMIT hidden();
}
