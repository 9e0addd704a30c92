/*
 * Runs a private Xvfb server, learns which display number it took, and drives windows there.
 * xdotool runs with DISPLAY set to that name to find windows and read where they are. A direct XCB
 * connection sends the close request a window manager would send. An empty name means the server
 * never started, and error() then holds the reason.
 */
#include "virtual_display.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {
constexpr int startWaitMs = 10000;
constexpr int commandWaitMs = 10000;

// Deleter for XCB replies, which the caller owns and releases with free().
struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
}

VirtualDisplay::VirtualDisplay(QSize screen)
{
    m_server.setProgram(QStringLiteral("/usr/bin/Xvfb"));
    // -displayfd: the server takes a free display number and writes it on its standard output.
    m_server.setArguments({ QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
        QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()) });
    m_server.start();
    if (!m_server.waitForStarted(startWaitMs)) {
        m_error = QStringLiteral("cannot start /usr/bin/Xvfb (package xvfb)");
        return;
    }
    const QDeadlineTimer deadline(startWaitMs);
    QByteArray output;
    // The display number arrives as one line on standard output, so reading goes on until that
    // line is complete, the server exits or 10 seconds pass.
    while (!deadline.hasExpired() && m_server.state() == QProcess::Running && !output.contains('\n')) {
        m_server.waitForReadyRead(200);
        output += m_server.readAllStandardOutput();
    }
    bool number = false;
    // Anything but a number, such as empty output from a server that died, leaves the name empty.
    const int display = output.trimmed().toInt(&number);
    if (number)
        m_name = QStringLiteral(":%1").arg(display);
    else
        m_error = QStringLiteral("Xvfb did not start: %1")
                      .arg(QString::fromLocal8Bit(m_server.readAllStandardError()));
}

VirtualDisplay::~VirtualDisplay()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(5000)) {
        m_server.kill();
        m_server.waitForFinished(2000);
    }
}

QString VirtualDisplay::xdotoolOutput(const QStringList &arguments, bool *ok) const
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("/usr/bin/xdotool"), arguments);
    // A tool that hangs past 10 seconds is killed. ok is true only for a normal exit with code 0,
    // and whatever the tool printed is returned either way.
    const bool finished = tool.waitForFinished(commandWaitMs);
    if (!finished)
        tool.kill();
    if (ok)
        *ok = finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

bool VirtualDisplay::xdotool(const QStringList &arguments) const
{
    bool ok = false;
    xdotoolOutput(arguments, &ok);
    return ok;
}

quint32 VirtualDisplay::waitForWindow(qint64 pid, const QString &titlePattern, int timeoutMs) const
{
    quint32 window = 0;
    // qWaitFor keeps calling the check, handling events between calls, until it returns true or
    // the time runs out.
    const bool found = QTest::qWaitFor(
        [&] {
            const QString windows = xdotoolOutput(
                { QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"), titlePattern });
            // Takes the first id listed; an empty or unreadable line gives 0, which means no
            // window yet.
            window = windows.split(u'\n', Qt::SkipEmptyParts).value(0).toUInt();
            return window != 0;
        },
        timeoutMs);
    return found ? window : 0;
}

QRect VirtualDisplay::geometry(quint32 window) const
{
    bool ok = false;
    const QString shell = xdotoolOutput(
        { QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window) }, &ok);
    if (!ok)
        return {};
    QRect place;
    // The --shell form prints KEY=value lines. X and Y move the rectangle without changing its
    // size, so the order of the lines does not matter.
    for (const QString &line : shell.split(u'\n', Qt::SkipEmptyParts)) {
        const QString name = line.section(u'=', 0, 0);
        const int value = line.section(u'=', 1).toInt();
        if (name == QLatin1String("X"))
            place.moveLeft(value);
        else if (name == QLatin1String("Y"))
            place.moveTop(value);
        else if (name == QLatin1String("WIDTH"))
            place.setWidth(value);
        else if (name == QLatin1String("HEIGHT"))
            place.setHeight(value);
    }
    return place;
}

bool VirtualDisplay::askToClose(quint32 window) const
{
    // xcb_disconnect is called at the end even when the connection failed, as XCB needs to release
    // it.
    xcb_connection_t *connection = xcb_connect(m_name.toLatin1().constData(), nullptr);
    // Interns an atom by name, creating it if needed; a missing reply gives XCB_ATOM_NONE.
    const auto atom = [connection](const char *name) {
        const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    bool sent = false;
    if (!xcb_connection_has_error(connection)) {
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        // Sent to the window itself with no event mask, so it goes to the client that created the
        // window.
        xcb_send_event(
            connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
        // The server drops what it has not read yet from a client that has hung up, so the close
        // would be lost at random on a busy machine: a reply shows it has taken the request.
        const std::unique_ptr<xcb_get_input_focus_reply_t, FreeReply> processed(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        // True only when the protocol atom was found and the round trip came back.
        sent = message.type != XCB_ATOM_NONE && processed;
    }
    xcb_disconnect(connection);
    return sent;
}
