"""`cmake --install` of the build tree into throw-away prefixes: what lands where, that the
files the desktop, the session bus and systemd read name the installed programs, and that the
installed programs run when the bus starts them from those files.

CMAKE, BUILD_DIR and DESKTOP_FILE_VALIDATE come from the environment."""

import os
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from private_bus import PrivateBus

CMAKE = os.environ["CMAKE"]
BUILD_DIR = os.environ["BUILD_DIR"]
APP_ID = "app.tavrinel.Tavrinel"
HOST = "app.tavrinel.WidgetHost1"
BUNDLE = Path("lib/tavrinel/Tavrinel.app/Contents")
WIDGETD = BUNDLE / "Helpers/widgetd"
LAUNCHER = BUNDLE / "MacOS/Tavrinel"
# Each installed file that names a program, and the programs it must name.
NAMING = {
    "share/dbus-1/services/app.tavrinel.WidgetHost1.service": [WIDGETD],
    "share/dbus-1/services/app.tavrinel.Tavrinel.service": [LAUNCHER],
    "share/systemd/user/tavrinel-widgetd.service": [WIDGETD],
    "share/systemd/user/tavrinel-widgetd-desktop.service": [WIDGETD],
    "etc/xdg/autostart/app.tavrinel.WidgetDesktop.desktop": [WIDGETD],
    "share/applications/app.tavrinel.Tavrinel.desktop": [LAUNCHER],
    "share/applications/app.tavrinel.WidgetGallery.desktop": [WIDGETD],
    str(BUNDLE / "Resources/dbus-1/services/app.tavrinel.WidgetHost1.service"): [WIDGETD],
    str(BUNDLE / "Resources/systemd/user/tavrinel-widgetd.service"): [WIDGETD],
}
EXTENSION = BUNDLE / "PlugIns/TavrinelWidgets.appex/Contents/MacOS/TavrinelWidgets"
PROGRAMS = [WIDGETD, LAUNCHER, EXTENSION, BUNDLE / "Frameworks/libTavrinelWidgets.so"]
# What the desktop, software centres, man and the shells read beside the programs.
DESKTOP_FILES = ["share/icons/hicolor/scalable/apps/app.tavrinel.Tavrinel.svg",
                 "share/metainfo/app.tavrinel.Tavrinel.metainfo.xml",
                 "share/man/man1/widgetd.1.gz", "share/man/man1/tavrinel-widgets.1.gz",
                 "share/man/man3/TavrinelWidgets.3.gz", "share/man/man3/tavrinel_free.3.gz",
                 "share/bash-completion/completions/widgetd",
                 "share/bash-completion/completions/tavrinel-widgets",
                 "share/zsh/vendor-completions/_widgetd"]
# The desktop database that maps tavrinel:// links to the application.
MIME_CACHE = "share/applications/mimeinfo.cache"


def install(prefix, destdir=None):
    environment = dict(os.environ)
    environment.pop("DESTDIR", None)
    if destdir:
        environment["DESTDIR"] = str(destdir)
    subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", str(prefix)], env=environment,
                   check=True, capture_output=True, text=True)


class Install(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = Path(folder.name)

    def assert_installed(self, root, prefix):
        """Files under `root` (where they land) name programs under `prefix` (where they run)."""
        for program in PROGRAMS:
            self.assertTrue((root / program).exists(), program)
        self.assertEqual((root / "bin/widgetd").resolve(), (root / WIDGETD).resolve())
        self.assertEqual((root / "bin/tavrinel-widgets").resolve(), (root / EXTENSION).resolve())
        for name in DESKTOP_FILES:
            self.assertTrue((root / name).is_file(), name)
        for name, programs in NAMING.items():
            with self.subTest(file=name):
                text = (root / name).read_text()
                for program in programs:
                    self.assertIn(f"{prefix}/{program}", text)
                self.assertNotIn(BUILD_DIR, text)
                if root != prefix:
                    self.assertNotIn(str(root), text)

    def test_a_staged_installation_names_its_final_place(self):
        stage = self.folder / "stage"
        install("/opt/tavrinel", destdir=stage)
        self.assert_installed(stage / "opt/tavrinel", Path("/opt/tavrinel"))
        # The database belongs to whoever unpacks a staged tree (dpkg's trigger, for a package).
        self.assertFalse((stage / "opt/tavrinel" / MIME_CACHE).exists())

    def test_the_bus_starts_the_installed_programs(self):
        prefix = self.folder / "prefix"
        install(prefix)
        self.assert_installed(prefix, prefix)
        for entry in (prefix / "share/applications" / f"{APP_ID}.desktop",
                      prefix / "share/applications/app.tavrinel.WidgetGallery.desktop",
                      prefix / "etc/xdg/autostart/app.tavrinel.WidgetDesktop.desktop"):
            result = subprocess.run([os.environ["DESKTOP_FILE_VALIDATE"], str(entry)],
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # The desktop front end starts with the graphical session and ends with it; the host
        # stays headless, started by the bus.
        unit = (prefix / "share/systemd/user/tavrinel-widgetd-desktop.service").read_text()
        for line in ("PartOf=graphical-session.target", "[Install]",
                     "WantedBy=graphical-session.target"):
            self.assertIn(line, unit.splitlines())
        self.assertRegex(unit, r'ExecStart=".*widgetd" desktop\n')
        host_unit = (prefix / "share/systemd/user/tavrinel-widgetd.service").read_text()
        self.assertRegex(host_unit, r'ExecStart=".*widgetd" serve\n')
        self.assertIn(f"x-scheme-handler/tavrinel={APP_ID}.desktop",
                      (prefix / MIME_CACHE).read_text())
        version = subprocess.run([str(prefix / "bin/tavrinel-widgets"), "--version"],
                                 capture_output=True, text=True)
        self.assertTrue(version.stdout.startswith("TavrinelWidgets "), version.stderr)

        home = self.folder / "home"
        home.mkdir()
        environment = {"HOME": str(home), "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8",
                       "XDG_DATA_HOME": str(home / "data"), "XDG_CONFIG_HOME": str(home / "config"),
                       "XDG_CACHE_HOME": str(home / "cache"), "XDG_STATE_HOME": str(home / "state"),
                       "XDG_DATA_DIRS": str(home / "none"), "XDG_CONFIG_DIRS": str(home / "none"),
                       "GSETTINGS_BACKEND": "memory", "TAVRINEL_DEMO_SECONDS": "30"}
        bus = PrivateBus(home, environment, [prefix / "share/dbus-1/services"])
        self.addCleanup(bus.stop)
        environment = bus.environment(environment)

        listed = subprocess.run([str(prefix / "bin/widgetd"), "list"], env=environment,
                                capture_output=True, text=True, timeout=30)
        self.assertEqual((listed.returncode, listed.stdout.strip()), (0, "[]"), listed.stderr)
        self.assert_runs_installed(bus, HOST, prefix / WIDGETD)

        bus.gdbus_call(APP_ID, "/app/tavrinel/Tavrinel", "org.freedesktop.Application.Activate",
                       "{}")
        self.assert_runs_installed(bus, APP_ID, prefix / LAUNCHER)

    def assert_runs_installed(self, bus, name, program):
        pid = bus.owner_pid(name)
        self.addCleanup(self.end, pid)
        self.assertEqual(Path(os.readlink(f"/proc/{pid}/exe")), program.resolve())

    @staticmethod
    def end(pid):
        """Ends a program the bus started, and waits until it is gone: its last words go into
        the home folder, which is removed after it."""
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            return
        deadline = time.monotonic() + 30
        while Path(f"/proc/{pid}").exists() and time.monotonic() < deadline:
            time.sleep(0.05)


if __name__ == "__main__":
    unittest.main()
