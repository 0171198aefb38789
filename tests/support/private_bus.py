"""A private session bus for tests: a dbus-daemon of our own, stopped by its process id.

Services in `service_dirs` are activated with the daemon's environment (the test's throw-away
home), and they inherit its standard error, so what they log lands in `log_path`."""

import os
import subprocess
import time
from pathlib import Path
from xml.sax.saxutils import escape

DBUS_DAEMON = "/usr/bin/dbus-daemon"
GDBUS = "/usr/bin/gdbus"
DBUS_SEND = "/usr/bin/dbus-send"
WAIT_SECONDS = 30

CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  {service_dirs}
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class PrivateBus:
    def __init__(self, folder, environment, service_dirs=(), log_path=None):
        folder = Path(folder)
        config = folder / "bus.conf"
        config.write_text(CONFIG.format(
            socket=escape(str(folder / "bus")),
            service_dirs="".join(f"<servicedir>{escape(str(d))}</servicedir>"
                                 for d in service_dirs)))
        self.log_path = Path(log_path or folder / "bus.log")
        # The address comes through a pipe of its own: the daemon's standard output and error,
        # which activated services inherit, go to the log.
        read, write = os.pipe()
        with open(self.log_path, "ab") as log:
            self.daemon = subprocess.Popen(
                [DBUS_DAEMON, f"--config-file={config}", "--nofork", f"--print-address={write}"],
                env=environment, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                pass_fds=(write,))
        os.close(write)
        with os.fdopen(read) as address:
            self.address = address.readline().strip()
        if not self.address:
            self.daemon.wait(WAIT_SECONDS)
            raise RuntimeError(f"dbus-daemon did not start: {self.log_path.read_text()}")

    def stop(self):
        if self.daemon.poll() is None:
            self.daemon.terminate()
            self.daemon.wait(WAIT_SECONDS)

    def environment(self, environment):
        return {**environment, "DBUS_SESSION_BUS_ADDRESS": self.address}

    def gdbus_call(self, destination, path, method, *arguments, check=True):
        """gdbus call; returns (exit status, output, errors)."""
        result = subprocess.run(
            [GDBUS, "call", "--session", "--dest", destination, "--object-path", path,
             "--method", method, *arguments],
            env={"DBUS_SESSION_BUS_ADDRESS": self.address, "PATH": "/usr/bin:/bin"},
            capture_output=True, text=True, timeout=WAIT_SECONDS)
        if check and result.returncode != 0:
            raise AssertionError(f"gdbus call {method} failed: {result.stderr}")
        return result.returncode, result.stdout.strip(), result.stderr.strip()

    def send(self, destination, path, method, *arguments):
        """dbus-send, which checks no types: for calls of the wrong shape. Returns (exit
        status, errors)."""
        result = subprocess.run(
            [DBUS_SEND, "--session", "--print-reply", f"--dest={destination}", path, method,
             *arguments],
            env={"DBUS_SESSION_BUS_ADDRESS": self.address, "PATH": "/usr/bin:/bin"},
            capture_output=True, text=True, timeout=WAIT_SECONDS)
        return result.returncode, result.stderr.strip()

    def bus_call(self, method, *arguments):
        return self.gdbus_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                               f"org.freedesktop.DBus.{method}", *arguments)[1]

    def has_owner(self, name):
        return self.bus_call("NameHasOwner", name) == "(true,)"

    def owner_pid(self, name):
        # "(uint32 1234,)"
        return int(self.bus_call("GetConnectionUnixProcessID", name).split()[1].rstrip(",)"))

    def wait_for_owner(self, name, owned=True, seconds=WAIT_SECONDS):
        deadline = time.monotonic() + seconds
        while self.has_owner(name) != owned:
            if time.monotonic() > deadline:
                raise AssertionError(f"{name} {'never got' if owned else 'kept'} an owner; "
                                     f"the bus log:\n{self.log_path.read_text()}")
            time.sleep(0.05)
