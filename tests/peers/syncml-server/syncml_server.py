#!/usr/bin/python3
"""Starts and stops a real SyncML 1.1 server (SyncEvolution's server side) on loopback for tests.

  syncml_server.py start STATE PORT [--peer NAME DEVICE USER PASSWORD]... [--https CERT KEY]
                                    [--lifetime SECONDS]
      Prepares STATE (a private home, bus and configuration; the address book's cards in
      STATE/cards, one vCard file each), starts the private D-Bus bus, the engine and the HTTP
      front end, waits until they answer, and prints the server's URL. Every process started
      is recorded in STATE/pids and ends after --lifetime seconds (default 900) at the latest.
  syncml_server.py stop STATE
      Ends exactly the processes that start recorded, with their children.
  syncml_server.py front URL [--https CERT KEY]
      (internal) The HTTP front end, bound to 127.0.0.1 only.
"""
import os
import signal
import socket
import subprocess
import sys
import time

ENGINE = "/usr/libexec/syncevo-dbus-server"
FRONT = "/usr/bin/syncevo-http-server"
TOOL = "/usr/bin/syncevolution"
PYTHON = "/usr/bin/python3"

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={bus}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def fail(message):
    sys.stderr.write("syncml_server: %s\n" % message)
    sys.exit(1)


def private_environment(state):
    env = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    for key, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                     ("XDG_CACHE_HOME", "cache"), ("XDG_RUNTIME_DIR", "run")):
        path = os.path.join(state, sub)
        os.makedirs(path, mode=0o700, exist_ok=True)
        os.chmod(path, 0o700)
        env[key] = path
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(state, "run", "bus")
    return env


def run_tool(env, state, arguments):
    with open(os.path.join(state, "configure.log"), "ab") as log:
        result = subprocess.run([TOOL, "--daemon=no"] + arguments, env=env, stdout=log, stderr=log,
                                timeout=60)
    if result.returncode != 0:
        fail("configuration failed: %s (see %s/configure.log)" % (" ".join(arguments), state))


def configure(env, state, peers):
    cards = os.path.join(state, "cards")
    os.makedirs(cards, exist_ok=True)
    run_tool(env, state, ["--configure", "--template", "none", "--keyring=no",
                          "--datastore-property", "backend=file",
                          "--datastore-property", "databaseFormat=text/x-vcard",
                          "--datastore-property", "database=file://" + cards,
                          "@server", "contacts"])
    for name, device, user, password in peers:
        run_tool(env, state, ["--configure", "--template", "none", "--keyring=no",
                              "--sync-property", "PeerIsClient=1",
                              "--sync-property", "remoteDeviceId=" + device,
                              "--sync-property", "username=" + user,
                              "--sync-property", "password=" + password,
                              "--sync-property", "RetryDuration=30",
                              "--sync-property", "loglevel=4",
                              "--datastore-property", "sync=two-way",
                              name + "@server", "contacts"])


def spawn(env, state, name, command):
    log = open(os.path.join(state, name + ".log"), "ab")
    process = subprocess.Popen(command, env=env, stdout=log, stderr=log, stdin=subprocess.DEVNULL,
                               start_new_session=True)
    with open(os.path.join(state, "pids"), "a") as pids:
        pids.write("%d\n" % process.pid)
    return process


def wait_until(what, condition, process, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if process.poll() is not None:
            return False
        if condition():
            return True
        time.sleep(0.05)
    fail("%s did not start within %d s" % (what, seconds))


def engine_ready(env):
    result = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                             "string:org.syncevolution"], env=env, capture_output=True, timeout=5)
    return b"boolean true" in result.stdout


def port_open(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.5):
            return True
    except OSError:
        return False


def start(arguments):
    if len(arguments) < 2:
        fail(__doc__)
    state, port = os.path.abspath(arguments[0]), int(arguments[1])
    peers, https, lifetime = [], None, 900
    rest = arguments[2:]
    while rest:
        option = rest.pop(0)
        if option == "--peer" and len(rest) >= 4:
            peers.append(tuple(rest.pop(0) for _ in range(4)))
        elif option == "--https" and len(rest) >= 2:
            https = (rest.pop(0), rest.pop(0))
        elif option == "--lifetime" and rest:
            lifetime = int(rest.pop(0))
        else:
            fail("unknown option %s" % option)
    for program in (ENGINE, FRONT, TOOL):
        if not os.path.exists(program):
            fail("%s is missing: run scripts/setup-deps" % program)
    os.makedirs(state, exist_ok=True)
    if os.path.exists(os.path.join(state, "pids")):
        fail("%s holds a server already: stop it first" % state)
    env = private_environment(state)
    bus_config = os.path.join(state, "bus.conf")
    with open(bus_config, "w") as config:
        config.write(BUS_CONFIG.format(bus=os.path.join(state, "run", "bus")))
    configure(env, state, peers)

    bus = spawn(env, state, "bus", ["dbus-daemon", "--nofork", "--config-file=" + bus_config])
    if not wait_until("the bus", lambda: os.path.exists(os.path.join(state, "run", "bus")), bus):
        fail("the bus ended at start (see %s/bus.log)" % state)
    engine = spawn(env, state, "engine", [ENGINE, "--duration=unlimited", "--verbosity=3", "--stdout", "--no-syslog"])
    if not wait_until("the engine", lambda: engine_ready(env), engine):
        fail("the engine ended at start (see %s/engine.log)" % state)
    scheme = "https" if https else "http"
    url = "%s://127.0.0.1:%d/syncevolution" % (scheme, port)
    front_command = [PYTHON, os.path.abspath(__file__), "front", url]
    if https:
        front_command += ["--https", os.path.abspath(https[0]), os.path.abspath(https[1])]
    front = spawn(env, state, "front", front_command)
    if not wait_until("the HTTP front end", lambda: port_open(port), front):
        fail("the HTTP front end ended at start (see %s/front.log)" % state)
    spawn(env, state, "watchdog", [PYTHON, os.path.abspath(__file__), "watchdog", state, str(lifetime)])
    print(url)


def processes_below(pid):
    """pid and every process descended from it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except (OSError, IndexError, ValueError):
            continue
    found, queue = [], [pid]
    while queue:
        current = queue.pop()
        found.append(current)
        queue.extend(children.get(current, []))
    return found


def alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False


def stop(arguments, skip=None):
    if len(arguments) != 1:
        fail(__doc__)
    state = os.path.abspath(arguments[0])
    pids_file = os.path.join(state, "pids")
    if not os.path.exists(pids_file):
        return
    with open(pids_file) as pids:
        started = [int(line) for line in pids if line.strip()]
    victims = []
    for pid in reversed(started):
        if pid != skip and alive(pid):
            victims.extend(processes_below(pid))
    for pid in victims:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline and any(alive(pid) for pid in victims):
        time.sleep(0.05)
    for pid in victims:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    os.remove(pids_file)


def watchdog(arguments):
    state, lifetime = arguments[0], int(arguments[1])
    deadline = time.monotonic() + lifetime
    pids_file = os.path.join(state, "pids")
    while time.monotonic() < deadline:
        if not os.path.exists(pids_file):
            return
        time.sleep(1)
    stop([state], skip=os.getpid())


def front(arguments):
    # The packaged front end listens on every interface and offers only TLS 1.0; tests want
    # loopback only and a TLS that OpenSSL 3 accepts.
    from OpenSSL import SSL
    SSL.TLSv1_METHOD = SSL.TLS_METHOD
    from twisted.internet import gireactor
    gireactor.install()
    gireactor.install = lambda *args, **kwargs: None  # the front end installs it again
    from twisted.internet import reactor
    listen_tcp, listen_ssl = reactor.listenTCP, reactor.listenSSL
    reactor.listenTCP = lambda port, factory, backlog=50, interface="": listen_tcp(port, factory, backlog, "127.0.0.1")
    reactor.listenSSL = lambda port, factory, context, backlog=50, interface="": listen_ssl(
        port, factory, context, backlog, "127.0.0.1")
    url = arguments[0]
    extra = []
    if len(arguments) == 4 and arguments[1] == "--https":
        extra = ["--server-certificate", arguments[2], "--server-key", arguments[3]]
    import runpy
    sys.argv = [FRONT] + extra + [url]
    runpy.run_path(FRONT, run_name="__main__")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        fail(__doc__)
    commands = {"start": start, "stop": stop, "front": front, "watchdog": watchdog}
    command = commands.get(sys.argv[1])
    if not command:
        fail(__doc__)
    command(sys.argv[2:])
