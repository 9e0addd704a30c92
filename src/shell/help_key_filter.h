#pragma once

#include <QObject>
#include <functional>

// Watches every key event of the application: F1 and the Help key show the help window from any
// window, even while the splash waits. The key still reaches its window.
class HelpKeyFilter : public QObject {
    Q_OBJECT
public:
    explicit HelpKeyFilter(std::function<void()> showHelp, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_showHelp;
};
