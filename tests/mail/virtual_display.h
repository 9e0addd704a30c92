#pragma once

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

// An X server of its own (Xvfb, on a display number it picks itself), where the real program runs
// as on a desktop, driven with xdotool as a user would drive it.
class VirtualDisplay {
public:
    explicit VirtualDisplay(QSize screen = QSize(1600, 1200));
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    bool running() const { return !m_name.isEmpty(); }
    QString error() const { return m_error; }
    // ":N", for DISPLAY.
    QString name() const { return m_name; }

    // The first shown window of the process whose title matches the pattern, once there is one
    // (0 if none comes within timeoutMs).
    quint32 waitForWindow(qint64 pid, const QString &titlePattern, int timeoutMs) const;
    // The window's place on the screen and its size (empty if unknown).
    QRect geometry(quint32 window) const;
    // Runs xdotool on this display with the arguments; true when it succeeded.
    bool xdotool(const QStringList &arguments) const;
    // Asks the window to close as a window manager does when its close button is clicked.
    bool askToClose(quint32 window) const;

private:
    QString xdotoolOutput(const QStringList &arguments, bool *ok = nullptr) const;

    QProcess m_server;
    QString m_name;
    QString m_error;
};
