"""Checks the assembled application bundle and runs the demo host through its launcher.

The expected values come from the build (TAVRINEL_BUNDLE_EXPECTATIONS names a JSON file that
CMake writes from the project's identity)."""

import configparser
import json
import os
import plistlib
import shlex
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

EXPECT = json.loads(Path(os.environ["TAVRINEL_BUNDLE_EXPECTATIONS"]).read_text())
CONTENTS = Path(EXPECT["bundle"]) / "Contents"
LAUNCHER = CONTENTS / "MacOS" / "Tavrinel"
PYTHON_HOME = CONTENTS / "Resources" / "python"
EXTENSION = CONTENTS / "PlugIns" / "TavrinelWidgets.appex" / "Contents"
EXTENSION_RUN_PATHS = ["$ORIGIN/../Frameworks", "$ORIGIN/../../../../Frameworks"]
GROUP = "7KQ2T4VRNL.app.tavrinel"


def read_plist(path):
    with open(path, "rb") as file:
        return plistlib.load(file)


def dynamic_section(binary):
    """(needed libraries, run path entries) from readelf -d."""
    output = subprocess.run([EXPECT["readelf"], "-d", str(binary)], check=True,
                            capture_output=True, text=True).stdout
    needed, run_paths = [], []
    for line in output.splitlines():
        value = line.partition("[")[2].rpartition("]")[0]
        if "(NEEDED)" in line:
            needed.append(value)
        elif "(RUNPATH)" in line or "(RPATH)" in line:
            run_paths.extend(value.split(":"))
    return needed, run_paths


def sanitizer_environment(environment, embedded_runtime=True):
    """Hands the sanitizer settings on; the system's runtime leaves its state allocated at exit.
    `embedded_runtime`: the programs run the bundle's Python (the launcher does)."""
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            environment[name] = os.environ[name]
    if embedded_runtime and "ASAN_OPTIONS" in environment:
        # The system's libraries keep no frame pointers: only the slow unwinder sees, behind
        # GLib's allocations that the host's bus leaves at exit, the runtime's frames that the
        # suppressions name. Too slow for the extension's drawing, which needs none of it.
        environment["ASAN_OPTIONS"] += ":fast_unwind_on_malloc=0"
    # Quietly: the programs' standard error is part of what the tests check.
    environment["LSAN_OPTIONS"] = (f"suppressions={EXPECT['lsanSuppressions']}"
                                   ":print_suppressions=0")
    return environment


class Packaging(unittest.TestCase):
    def test_property_lists(self):
        app = read_plist(CONTENTS / "Info.plist")
        self.assertEqual(app["CFBundleExecutable"], "Tavrinel")
        self.assertEqual(app["CFBundleIdentifier"], EXPECT["bundleId"])
        self.assertEqual(app["CFBundlePackageType"], "APPL")
        self.assertEqual(app["LSMinimumSystemVersion"], "12.0")
        self.assertEqual(app["CFBundleShortVersionString"], EXPECT["version"])
        self.assertEqual([scheme for urlType in app["CFBundleURLTypes"]
                          for scheme in urlType["CFBundleURLSchemes"]], ["tavrinel"])

        extension = read_plist(EXTENSION / "Info.plist")
        self.assertEqual(extension["CFBundleExecutable"], "TavrinelWidgets")
        self.assertEqual(extension["CFBundleIdentifier"], EXPECT["bundleId"] + ".Widgets")
        self.assertEqual(extension["CFBundleIdentifier"], EXPECT["extensionBundleId"])
        self.assertEqual(extension["LSMinimumSystemVersion"], "14.0")
        self.assertEqual(extension["NSExtension"]["NSExtensionPointIdentifier"],
                         "com.apple.widgetkit-extension")

    def test_entitlements(self):
        self.assertEqual(read_plist(EXPECT["extensionEntitlements"]), {
            "com.apple.security.app-sandbox": True,
            "com.apple.security.application-groups": [GROUP],
        })
        # The lists compiled into the programs are the ones signed into the bundle.
        self.assertEqual(EXPECT["extensionFlags"], ["com.apple.security.app-sandbox"])
        self.assertEqual(EXPECT["extensionGroups"], [EXPECT["appGroup"]])
        self.assertEqual(EXPECT["appGroup"], GROUP)

        launcher = {
            "com.apple.security.cs.allow-unsigned-executable-memory": True,
            "com.apple.security.cs.disable-library-validation": True,
            "com.apple.security.automation.apple-events": True,
            "com.apple.security.device.audio-input": True,
            "com.apple.security.device.camera": True,
        }
        self.assertEqual(read_plist(EXPECT["launcherEntitlements"]), launcher)
        self.assertEqual(EXPECT["launcherFlags"], list(launcher))

    def test_layout(self):
        self.assertTrue(os.access(LAUNCHER, os.X_OK))
        for folder in ("Frameworks", "Resources/bin", "Resources/wheels"):
            self.assertTrue((CONTENTS / folder).is_dir(), folder)

        self.assertEqual((PYTHON_HOME / "lib" / "libpython3.12.so").resolve(),
                         Path(EXPECT["systemLibpython"]).resolve())
        stdlib = PYTHON_HOME / "lib" / "python3.11"
        self.assertEqual((stdlib / "os.py").resolve(),
                         (Path(EXPECT["systemStdlib"]) / "os.py").resolve())
        self.assertTrue((stdlib / "lib-dynload").is_dir())
        self.assertTrue(os.access(PYTHON_HOME / "bin" / "python3", os.X_OK))

        package = PYTHON_HOME / "lib" / "python3" / "dist-packages" / "tavrinel"
        source = Path(EXPECT["hostSource"])
        self.assertEqual(sorted(p.name for p in package.glob("*.py")),
                         sorted(p.name for p in source.glob("*.py")))
        self.assertEqual((package / "app.py").read_bytes(), (source / "app.py").read_bytes())

    def test_extension_layout(self):
        if not EXPECT["extensionBuilt"]:
            self.skipTest("the widget extension is not part of this build")
        executable = EXTENSION / "MacOS" / "TavrinelWidgets"
        self.assertTrue(os.access(executable, os.X_OK))
        self.assertEqual(len(executable.parent.relative_to(CONTENTS).parts), 4)
        self.assertEqual(dynamic_section(executable)[1][:2], EXTENSION_RUN_PATHS)

    def test_run_paths(self):
        # The extension's run paths, as given to any program.
        self.assertEqual(dynamic_section(EXPECT["runPathProbe"])[1][:2], EXTENSION_RUN_PATHS)

    def test_launcher_links_only_the_c_library(self):
        needed, _ = dynamic_section(LAUNCHER)
        # Sanitizer builds add the C library's parts and the compiler's unwinder.
        allowed = {"libc.so.6", "libdl.so.2", "libm.so.6", "libpthread.so.0", "librt.so.1",
                   "libgcc_s.so.1"}
        self.assertIn("libc.so.6", needed)
        self.assertLessEqual(set(needed), allowed)

    def test_desktop_file_starts_the_launcher_for_tavrinel_links(self):
        desktop = Path(EXPECT["desktopFile"])
        validation = subprocess.run([EXPECT["desktopFileValidate"], str(desktop)],
                                    capture_output=True, text=True)
        self.assertEqual((validation.returncode, validation.stdout), (0, ""))

        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(desktop, encoding="utf-8")
        section = entry["Desktop Entry"]
        self.assertEqual(section["Exec"], f'"{LAUNCHER}" %u')
        self.assertIn("x-scheme-handler/tavrinel", section["MimeType"].split(";"))
        # D-Bus activation finds the application by the file's name.
        self.assertEqual(desktop.name, f"{EXPECT['bundleId']}.desktop")
        self.assertEqual(section["DBusActivatable"], "true")

        # The session bus starts the launcher for the application's name.
        service = configparser.ConfigParser(interpolation=None)
        service.optionxform = str
        service.read(Path(EXPECT["dbusServices"], f"{EXPECT['bundleId']}.service"),
                     encoding="utf-8")
        self.assertEqual(service["D-BUS Service"]["Name"], EXPECT["bundleId"])
        self.assertEqual(shlex.split(service["D-BUS Service"]["Exec"]), [str(LAUNCHER)])

        # Installed in a private data folder, the desktop picks it for tavrinel:// links; with
        # no session bus to carry the link, opening one starts the launcher, which runs the
        # host for a moment.
        with tempfile.TemporaryDirectory() as home:
            applications = Path(home, "applications")
            applications.mkdir()
            (applications / desktop.name).write_bytes(desktop.read_bytes())
            subprocess.run([EXPECT["updateDesktopDatabase"], str(applications)], check=True)
            environment = sanitizer_environment({
                "HOME": home, "XDG_DATA_HOME": home, "XDG_CONFIG_HOME": home,
                "XDG_DATA_DIRS": str(Path(home, "none")),
                "XDG_CONFIG_DIRS": str(Path(home, "none")), "LANG": "C.UTF-8",
                "PATH": "/usr/bin:/bin", "TAVRINEL_DEMO_SECONDS": "0.2"})
            query = subprocess.run([EXPECT["gio"], "mime", "x-scheme-handler/tavrinel"],
                                   env=environment, capture_output=True, text=True, check=True)
            self.assertIn(f"Default application for “x-scheme-handler/tavrinel”: {desktop.name}",
                          query.stdout)

            subprocess.run([EXPECT["gio"], "open", "tavrinel://widget/notas"], cwd=home,
                           env=environment, check=True, timeout=30)
            # The host marks its widgets closed when it ends.
            notes = Path(home, "group-containers", GROUP, "widgets", "notas.json")
            deadline = time.monotonic() + 60
            while not (notes.exists() and '"running": false' in notes.read_text()):
                self.assertLess(time.monotonic(), deadline, "the launcher never ran the host")
                time.sleep(0.1)


class DemoHostRun(unittest.TestCase):
    """The launcher starts the demo host in the bundle's runtime, with a throw-away home."""

    def setUp(self):
        self._home = tempfile.TemporaryDirectory()
        self.home = Path(self._home.name)
        self.root = self.home / ".local" / "share" / "group-containers" / GROUP
        self.widgets = self.root / "widgets"
        self.actions = self.root / "actions"

    def tearDown(self):
        self._home.cleanup()

    def environment(self, **extra):
        environment = {"HOME": str(self.home), "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
        environment.update(extra)
        return sanitizer_environment(environment)

    def start(self, **extra):
        return subprocess.Popen([str(LAUNCHER), "tavrinel://widget/downloads/cancelar"],
                                cwd=self.home, env=self.environment(**extra),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def read(self, name):
        return json.loads((self.widgets / name).read_text(encoding="utf-8"))

    def wait_for(self, path, process, seconds=30):
        deadline = time.monotonic() + seconds
        while not path.exists():
            if process.poll() is not None or time.monotonic() > deadline:
                process.kill()
                self.fail(f"{path.name} never appeared; stderr:\n{process.communicate()[1]}")
            time.sleep(0.05)

    def test_publishes_carries_out_commands_and_stops_on_sigterm(self):
        self.actions.mkdir(parents=True)
        command = self.actions / "1765900000.123-6F1C2D7A-3B4E-4F5A-9C8D-1E2F3A4B5C6D.json"
        command.write_text('{"plugin":"downloads","action":"pausar","at":1765900000.1234}')
        broken = self.actions / "1765900000.456-0B9E8F7D-6C5B-4A39-8271-605F4E3D2C1B.json"
        broken.write_text('{"plugin":"downloads"')

        process = self.start()
        self.wait_for(self.widgets / "notas.json", process)

        plugins = self.read("index.json")["plugins"]
        self.assertEqual(sorted(p["slot"] for p in plugins), [1, 2, 3, 4])
        for plugin in plugins:
            content = self.read(plugin["id"] + ".json")
            self.assertEqual(content["plugin"], plugin["id"])
            self.assertIs(content["running"], True)
        downloads = self.read("downloads.json")
        self.assertIn("pausado", downloads["subtitle"])
        self.assertEqual(downloads["actions"][0]["id"], "continuar")
        music = self.read("musica.json")
        self.assertEqual(music["style"], "media")
        self.assertTrue((self.widgets / music["image"]).is_file())

        self.assertFalse(command.exists())
        self.assertFalse(broken.exists())
        self.assertTrue((self.actions / "recusados" / broken.name).exists())

        process.send_signal(signal.SIGTERM)
        _, errors = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 0, errors)
        self.assertIn(f"comando {command.name}: downloads → pausar", errors)
        # The launcher gives the host no arguments: the link on its command line never arrives.
        self.assertNotIn("link recebido", errors)
        for plugin in plugins:
            self.assertIs(self.read(plugin["id"] + ".json")["running"], False)
        self.assertEqual(list(self.widgets.glob(".*")), [], "temporary files left behind")

    def test_ends_by_itself_and_passes_its_status_through(self):
        process = self.start(TAVRINEL_DEMO_SECONDS="0.5")
        _, errors = process.communicate(timeout=60)
        self.assertEqual(process.returncode, 0, errors)
        self.assertTrue((self.widgets / "index.json").is_file())

        process = self.start(TAVRINEL_DEMO_SECONDS="logo")
        _, errors = process.communicate(timeout=60)
        self.assertEqual(process.returncode, 2, errors)
        self.assertIn("TAVRINEL_DEMO_SECONDS", errors)


if __name__ == "__main__":
    unittest.main()
