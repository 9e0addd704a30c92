#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The start-up window: a picture with a progress bar while the program loads, then either the
// welcome button or, on a first run, the two language buttons. Closing it lets the main window in.
class TsplashScreenContacts : public QWidget {
    Q_OBJECT
public:
    explicit TsplashScreenContacts(QString settingsFilePath, QWidget *parent = nullptr);

    // What the Portuguese button does besides closing (the same as the main window's flag).
    void setPortugueseSwitch(std::function<void()> switchToPortuguese);
    // Only developers may hide the window by double-clicking its picture.
    void setDeveloperMode(bool developerMode) { m_developerMode = developerMode; }

    int progress() const;
    void setProgress(int percent);

    void ShowStartChoices(bool resumed);
    void BitBtn3Click(QObject *sender);

Q_SIGNALS:
    void hidden();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void Timer1Timer();

    QString m_settingsFilePath;
    QLabel *m_image1;
    QProgressBar *m_progressBarSplash;
    QTimer *m_timer1;
    QPushButton *m_bitBtn3;
    QPushButton *m_bitBtnEnglish;
    QPushButton *m_bitBtnPortuguese;
    std::function<void()> m_switchToPortuguese;
    bool m_developerMode = false;
};
