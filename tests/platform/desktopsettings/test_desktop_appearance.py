"""desktop-appearance against a mocked desktop on a private session bus: the settings portal
(python3-dbusmock), GNOME's settings (the keyfile backend in a throw-away home) and the
program's own fallback, each present, absent or misbehaving."""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

import dbus
import dbusmock

from private_bus import PrivateBus

COMMAND = os.environ["TAVRINEL_DESKTOP_APPEARANCE"]
HERE = Path(__file__).resolve().parent
INSTALLED_SCHEMAS = Path("/usr/share")
GLIB_COMPILE_SCHEMAS = "/usr/bin/glib-compile-schemas"
GSETTINGS = "/usr/bin/gsettings"

PORTAL = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
SETTINGS = "org.freedesktop.portal.Settings"
APPEARANCE = "org.freedesktop.appearance"

# Generous waits: they only bound a failure. A portal that hangs outlasts every one of them.
ANSWER_SECONDS = 20
HANG = "time.sleep(120)"
NOT_FOUND = ('raise dbus.exceptions.DBusException("no such key", '
             'name="org.freedesktop.portal.Error.NotFound")')


def color_scheme(scheme, wraps):
    """Mock code answering the portal's uint32 wrapped in `wraps` variants."""
    return f"ret = dbus.UInt32({scheme}, variant_level={wraps})"


class Desktop:
    """A throw-away desktop: a private bus, a home of its own and, on request, a mocked
    settings portal and GNOME's interface settings."""

    def __init__(self, folder):
        self.folder = Path(folder)
        self.bus = PrivateBus(self.folder, {"PATH": "/usr/bin:/bin"})
        self.portal_process = None
        self.config = self.folder / "config"
        self.data_dirs = self.folder / "no-data"
        self.data_dirs.mkdir()

    def stop(self):
        if self.portal_process is not None:
            self.portal_process.kill()
            self.portal_process.wait(ANSWER_SECONDS)
        self.bus.stop()

    def start_portal(self, methods):
        """A settings portal with only these methods (name to mock code)."""
        self.portal_process = subprocess.Popen(
            [sys.executable, "-m", "dbusmock", PORTAL, PORTAL_PATH, SETTINGS],
            env=self.bus.environment(dict(os.environ)), stdout=subprocess.DEVNULL)
        self.bus.wait_for_owner(PORTAL)
        for name, code in methods.items():
            self.mock().AddMethod(SETTINGS, name, "ss", "v", code)

    def mock(self):
        connection = dbus.bus.BusConnection(self.bus.address)
        return dbus.Interface(connection.get_object(PORTAL, PORTAL_PATH), dbusmock.MOCK_IFACE)

    def setting_changed(self, namespace, key, value):
        self.mock().EmitSignal(SETTINGS, "SettingChanged", "ssv",
                               [namespace, key, dbus.UInt32(value, variant_level=1)])

    def install_gnome(self, schema, color_scheme_nick=None):
        """schema: "installed" (the system's), "older" (without color-scheme) or None."""
        if schema == "installed":
            if not (INSTALLED_SCHEMAS / "glib-2.0/schemas/"
                    "org.gnome.desktop.interface.gschema.xml").exists():
                raise unittest.SkipTest("GNOME's interface schema is not installed")
            self.data_dirs = INSTALLED_SCHEMAS
        elif schema == "older":
            self.data_dirs = self.folder / "older-data"
            schemas = self.data_dirs / "glib-2.0/schemas"
            schemas.mkdir(parents=True)
            shutil.copy(HERE / "older-gnome/org.gnome.desktop.interface.gschema.xml", schemas)
            subprocess.run([GLIB_COMPILE_SCHEMAS, str(schemas)], check=True)
        if color_scheme_nick is not None:
            keyfile = self.config / "glib-2.0/settings/keyfile"
            keyfile.parent.mkdir(parents=True)
            keyfile.write_text(f"[org/gnome/desktop/interface]\n"
                               f"color-scheme='{color_scheme_nick}'\n")

    def environment(self):
        return self.bus.environment({
            "PATH": "/usr/bin:/bin",
            "HOME": str(self.folder),
            "XDG_CONFIG_HOME": str(self.config),
            "XDG_DATA_HOME": str(self.folder / "data-home"),
            "XDG_DATA_DIRS": str(self.data_dirs),
            "GSETTINGS_BACKEND": "keyfile",
            **{name: os.environ[name] for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS",
                                                   "LSAN_OPTIONS") if name in os.environ},
        })

    def gsettings_set(self, nick):
        subprocess.run([GSETTINGS, "set", "org.gnome.desktop.interface", "color-scheme", nick],
                       env=self.environment(), check=True, timeout=ANSWER_SECONDS)

    def ask(self, fallback, time_limit_ms):
        result = subprocess.run(
            [COMMAND, "--fallback", fallback, "--time-limit", str(time_limit_ms)],
            env=self.environment(), capture_output=True, text=True, timeout=ANSWER_SECONDS)
        if result.returncode != 0:
            raise AssertionError(f"desktop-appearance failed: {result.stderr}")
        return result.stdout.strip()

    def watch(self, fallback):
        return Watcher(subprocess.Popen(
            [COMMAND, "--fallback", fallback, "--watch"], env=self.environment(),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE))


class Watcher:
    """desktop-appearance --watch: its lines as they come, and its input."""

    def __init__(self, process):
        self.process = process
        self.pending = b""

    def next_line(self):
        deadline = time.monotonic() + ANSWER_SECONDS
        while b"\n" not in self.pending:
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([self.process.stdout], [], [], remaining)[0]:
                raise AssertionError(f"no line within {ANSWER_SECONDS} s; so far {self.pending!r}")
            chunk = os.read(self.process.stdout.fileno(), 4096)
            if not chunk:
                raise AssertionError(f"ended early; so far {self.pending!r}")
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode()

    def set_fallback(self, appearance):
        self.process.stdin.write(f"{appearance}\n".encode())
        self.process.stdin.flush()

    def finish(self):
        """Ends it through the end of its input; returns what it printed after the last line
        read."""
        self.process.stdin.close()
        rest = self.pending + self.process.stdout.read()
        self.process.stdout.close()
        status = self.process.wait(ANSWER_SECONDS)
        if status != 0:
            raise AssertionError(f"desktop-appearance --watch ended with {status}")
        return rest.decode()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(ANSWER_SECONDS)


class DesktopTestCase(unittest.TestCase):
    def setUp(self):
        self.temporary = tempfile.TemporaryDirectory(prefix="desktop-appearance-")
        self.addCleanup(self.temporary.cleanup)
        self.desktop = Desktop(self.temporary.name)
        self.addCleanup(self.desktop.stop)


# name, portal methods (None: no portal on the bus), GNOME's schema and value, fallback,
# time limit in milliseconds, expected "<appearance> <source>".
# The long time limits show that an absent or failing portal is given up at once, not when the
# time is up: the command would outlast ANSWER_SECONDS otherwise.
LONG = 60000
FIRST_ANSWERS = [
    ("ReadOne answers", {"ReadOne": color_scheme(1, 1)}, "installed", "prefer-light", "light",
     LONG, "dark portal"),
    ("an older portal: Read wraps the value twice", {"Read": color_scheme(2, 2)}, "installed",
     "prefer-dark", "dark", LONG, "light portal"),
    ("an older portal: Read wrapping it once", {"Read": color_scheme(1, 1)}, None, None,
     "light", LONG, "dark portal"),
    ("the portal has no preference", {"ReadOne": color_scheme(0, 1)}, "installed",
     "prefer-dark", "light", LONG, "dark gnome"),
    ("the portal does not know the key", {"ReadOne": NOT_FOUND}, "installed", "prefer-light",
     "dark", LONG, "light gnome"),
    ("the portal has neither method", {}, "installed", "prefer-dark", "light", LONG,
     "dark gnome"),
    ("no portal", None, "installed", "prefer-dark", "light", LONG, "dark gnome"),
    ("no portal, GNOME has no preference", None, "installed", "default", "dark", LONG,
     "dark fallback"),
    ("no portal, GNOME's schema is not installed", None, None, "prefer-light", "dark", LONG,
     "dark fallback"),
    ("no portal, GNOME's schema has no color-scheme", None, "older", "prefer-light", "dark",
     LONG, "dark fallback"),
    ("the portal hangs", {"ReadOne": HANG}, "installed", "prefer-dark", "light", 300,
     "dark gnome"),
    ("the portal hangs and GNOME says nothing", {"ReadOne": HANG}, None, None, "dark", 300,
     "dark fallback"),
]


class FirstAnswer(DesktopTestCase):
    pass


def first_answer_test(portal, schema, nick, fallback, time_limit_ms, expected):
    def test(self):
        if portal is not None:
            self.desktop.start_portal(portal)
        self.desktop.install_gnome(schema, nick)
        self.assertEqual(self.desktop.ask(fallback, time_limit_ms), expected)
    return test


for case in FIRST_ANSWERS:
    setattr(FirstAnswer, "test_" + case[0].replace(" ", "_").replace(",", "").replace(":", ""),
            first_answer_test(*case[1:]))


class FollowsChanges(DesktopTestCase):
    def test_the_portals_changes_are_followed_and_repeats_ignored(self):
        self.desktop.start_portal({"ReadOne": color_scheme(1, 1)})
        watcher = self.desktop.watch("light")
        self.addCleanup(watcher.kill)
        self.assertEqual(watcher.next_line(), "dark portal")
        # Another namespace, another key and the same value change nothing: the next line is
        # the change to light.
        self.desktop.setting_changed("org.gnome.desktop.interface", "color-scheme", 2)
        self.desktop.setting_changed(APPEARANCE, "contrast", 2)
        self.desktop.setting_changed(APPEARANCE, "color-scheme", 1)
        self.desktop.setting_changed(APPEARANCE, "color-scheme", 2)
        self.assertEqual(watcher.next_line(), "light portal")
        self.desktop.setting_changed(APPEARANCE, "color-scheme", 1)
        self.assertEqual(watcher.next_line(), "dark portal")
        # No preference: the program's own setting decides, and decides alone from then on.
        self.desktop.setting_changed(APPEARANCE, "color-scheme", 0)
        self.assertEqual(watcher.next_line(), "light fallback")
        watcher.set_fallback("dark")
        self.assertEqual(watcher.next_line(), "dark fallback")
        self.assertEqual(watcher.finish(), "")

    def test_gnomes_changes_are_followed_without_a_portal(self):
        self.desktop.install_gnome("installed", "default")
        watcher = self.desktop.watch("light")
        self.addCleanup(watcher.kill)
        self.assertEqual(watcher.next_line(), "light fallback")
        self.desktop.gsettings_set("prefer-dark")
        self.assertEqual(watcher.next_line(), "dark gnome")
        # GNOME outranks the fallback: moving the fallback to dark and GNOME back to no
        # preference leaves the widgets dark all along, so nothing is reported until the
        # fallback turns light again.
        watcher.set_fallback("dark")
        self.desktop.gsettings_set("default")
        watcher.set_fallback("light")
        self.assertEqual(watcher.next_line(), "light fallback")
        self.assertEqual(watcher.finish(), "")


if __name__ == "__main__":
    unittest.main()
