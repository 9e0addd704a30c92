#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// While the gate lives, the user's input reaches only the open windows (with their popups) and
// the modal boxes shown meanwhile; every other window still paints and closes. For work that runs
// between events and must not meet edits begun during it.
class InputGate : public QObject {
public:
    explicit InputGate(const QList<QWidget *> &openWindows);
    ~InputGate() override;
    InputGate(const InputGate &) = delete;
    InputGate &operator=(const InputGate &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool reachable(const QWidget *widget) const;

    QList<QPointer<QWidget>> m_openWindows;
};
