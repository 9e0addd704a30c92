#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// While the gate lives, the user's input reaches only one window (with its popups) and the
// modal boxes shown meanwhile; every other window still paints and closes. For work that runs
// between events and must not meet edits begun during it.
class InputGate : public QObject {
public:
    explicit InputGate(QWidget *openWindow);
    ~InputGate() override;
    InputGate(const InputGate &) = delete;
    InputGate &operator=(const InputGate &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool reachable(const QWidget *widget) const;

    QPointer<QWidget> m_openWindow;
};
