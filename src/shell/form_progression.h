#pragma once

#include "progress_display.h"

#include <QWidget>

class QCloseEvent;
class QProgressBar;
class QPushButton;
class QShowEvent;
class QTimer;

// The program's one waiting window: a small always-on-top window with a bar and a cancel
// button, shown without blocking while a long operation runs on the user-interface thread.
// The operation sets the bar itself or hands the window a source that the timer polls, and reads
// the cancel flag between its steps. Every close resets the caption, the source and the cancel
// button; the cancel flag keeps its value until the next showing.
class TformProgression : public QWidget, public ProgressDisplay {
    Q_OBJECT
public:
    explicit TformProgression(QWidget *parent = nullptr);

    QProgressBar *progressBar() const { return m_progressBar; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QTimer *timer() const { return m_timer; }

    void setCaption(const QString &caption) override;
    void setCancelVisible(bool visible) override;
    void setSource(Source source) override;
    void setPosition(int percent) override;
    int position() const override;
    void show() override;
    void tick() override;
    bool cancelled() const override;
    void close() override;

    void Timer1Timer();
    void buttonCANCELClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void FormClose();
    void centreOnScreen();

    QProgressBar *m_progressBar;
    QPushButton *m_cancelButton;
    QTimer *m_timer;
    Source m_source;
    bool m_cancelled = false;
};
