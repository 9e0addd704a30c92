#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a Qt signal on the user-interface thread. The handler only writes
// one byte into a socket pair (async-signal-safe); a notifier on the other end emits received().
// One instance per process; where the platform has no such signals it never emits.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void received();

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};
