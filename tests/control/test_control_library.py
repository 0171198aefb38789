"""The control library as the host application meets it: the bundle's copy, its exported names,
its pkg-config files, and the demo host's ctypes wrapper talking to a fake widget host."""

import json
import os
import queue
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

# A sanitized build preloads the sanitizer's runtime into this interpreter; the programs the test
# starts carry their own, but an interpreter it starts to load the library needs it again.
SANITIZER_PRELOAD = os.environ.pop("LD_PRELOAD", None)


def interpreter_environment(environment=None):
    """The environment of a child interpreter that loads the library through ctypes."""
    environment = dict(os.environ if environment is None else environment)
    if SANITIZER_PRELOAD:
        environment["LD_PRELOAD"] = SANITIZER_PRELOAD
    return environment

EXPECT = json.loads(Path(os.environ["TAVRINEL_CONTROL_EXPECTATIONS"]).read_text())
FRAMEWORKS = Path(EXPECT["bundle"], "Contents", "Frameworks")
LIBRARY = FRAMEWORKS / "libTavrinelWidgets.so"
FUNCTIONS = ["tavrinel_current_widgets", "tavrinel_free", "tavrinel_refresh_gallery",
             "tavrinel_reload_widgets"]

sys.path.insert(0, EXPECT["hostSource"])
from tavrinel.control import Control  # noqa: E402

PROBE = """
#include <TavrinelWidgets.h>
#include <stddef.h>
int main(void) {
    char *list = tavrinel_current_widgets();
    tavrinel_free(list);
    return list == NULL ? 0 : 1;
}
"""


def no_bus_environment():
    environment = dict(os.environ)
    environment["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/tavrinel-no-bus"
    return environment


class Library(unittest.TestCase):
    def test_exports_exactly_the_four_functions(self):
        listing = subprocess.run([EXPECT["nm"], "-D", "--defined-only", str(LIBRARY)],
                                 capture_output=True, text=True, check=True).stdout
        symbols = sorted((line.split()[-2], line.split()[-1]) for line in listing.splitlines())
        self.assertEqual(symbols, [("T", name) for name in FUNCTIONS])

    def test_lies_in_the_bundle_under_its_soname(self):
        dynamic = subprocess.run([EXPECT["readelf"], "-d", str(LIBRARY)],
                                 capture_output=True, text=True, check=True).stdout
        soname = next(line.split("[")[1].rstrip("]") for line in dynamic.splitlines()
                      if "(SONAME)" in line)
        self.assertEqual(soname, "libTavrinelWidgets.so.1")
        self.assertTrue((FRAMEWORKS / soname).is_file())
        self.assertEqual(os.readlink(LIBRARY), soname, "the plain name is a link to the soname")

    def test_pkg_config_files_build_a_program_against_it(self):
        with tempfile.TemporaryDirectory() as folder:
            folder = Path(folder)
            staged = folder / "prefix"
            for component in ("TavrinelWidgets", "TavrinelWidgetsDevelopment"):
                subprocess.run([EXPECT["cmake"], "--install", EXPECT["buildDir"], "--component",
                                component, "--prefix", str(staged)],
                               check=True, capture_output=True)
            cases = [
                ("uninstalled, in the bundle", EXPECT["uninstalledPcDir"], FRAMEWORKS,
                 Path(EXPECT["sourceDir"], "control", "include")),
                ("installed, moved elsewhere", staged / EXPECT["libDir"] / "pkgconfig",
                 staged / EXPECT["libDir"], staged / EXPECT["includeDir"]),
            ]
            source = folder / "probe.c"
            source.write_text(PROBE)
            for name, pc_dir, libdir, includedir in cases:
                with self.subTest(name):
                    environment = dict(os.environ, PKG_CONFIG_PATH=str(pc_dir))
                    flags = subprocess.run([EXPECT["pkgConfig"], "--cflags", "--libs",
                                            "TavrinelWidgets"], env=environment,
                                           capture_output=True, text=True, check=True).stdout
                    # Flags as paths: the installed file names its folders relative to itself.
                    normal = [flag[:2] + os.path.normpath(flag[2:]) for flag in flags.split()]
                    self.assertEqual(normal,
                                     [f"-I{includedir}", f"-L{libdir}", "-lTavrinelWidgets"])
                    self.assertTrue((Path(includedir) / "TavrinelWidgets.h").is_file())
                    program = folder / "probe"
                    subprocess.run([EXPECT["cc"], "-std=c99", "-pedantic", "-Werror",
                                    *EXPECT["sanitizerFlags"], str(source), "-o", str(program),
                                    *flags.split(), f"-Wl,-rpath,{libdir}"], check=True)
                    run = subprocess.run([str(program)], env=no_bus_environment(), timeout=10)
                    self.assertEqual(run.returncode, 0)


class FakeHost:
    """The fake widget host program on the test's bus; its calls arrive as lines."""

    def __init__(self, *arguments):
        self.process = subprocess.Popen([EXPECT["fakeHost"], *arguments], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        assert self.lines.get(timeout=10) == "ready"

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))

    def calls(self, count, seconds=20):
        deadline = time.monotonic() + seconds
        return [self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
                for _ in range(count)]

    def stop(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)
        self.process.stdout.close()


class DemoHostControl(unittest.TestCase):
    """The demo host's Control, loaded from the bundle by path as the host does."""

    @classmethod
    def setUpClass(cls):
        started = subprocess.run([EXPECT["dbusDaemon"], f"--config-file={EXPECT['busConfig']}",
                                  "--fork", "--print-address=1", "--print-pid=1"],
                                 capture_output=True, text=True, check=True)
        address, pid = started.stdout.split()
        cls.bus_pid = int(pid)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        cls.control = Control.load({"TAVRINEL_APP": str(Path(EXPECT["bundle"], "Contents",
                                                              "MacOS", "Tavrinel"))})

    @classmethod
    def tearDownClass(cls):
        os.kill(cls.bus_pid, 15)

    def host(self, *arguments):
        host = FakeHost(*arguments)
        self.addCleanup(host.stop)
        return host

    def test_loads_from_the_bundle(self):
        self.assertIsNotNone(self.control)

    def test_reloads_and_lists_the_placed_widgets(self):
        host = self.host("--version", "2",
                         "--placed", "tavrinel.slot.1,tavrinel.slot.4,tavrinel.slot.1")
        self.control.reload(3)
        self.assertEqual(host.calls(1), ["ReloadTimelines tavrinel.slot.3"])
        self.control.refresh_gallery()
        self.assertEqual(host.calls(2), ["InvalidateConfigurationRecommendations",
                                         "ReloadAllTimelines"])
        self.assertEqual(self.control.placed_kinds(),
                         ["tavrinel.slot.1", "tavrinel.slot.4", "tavrinel.slot.1"])

    def test_a_caller_that_exits_at_once_still_reaches_the_host(self):
        # Each child asks once and ends without waiting: the request is still in the library's
        # queue when the interpreter exits, and must be written before the process goes.
        cases = [
            ("reload of one kind", "reload_widgets(b'tavrinel.slot.2')",
             ["ReloadTimelines tavrinel.slot.2"]),
            ("reload of every widget", "reload_widgets(None)", ["ReloadAllTimelines"]),
            ("refresh of the gallery", "refresh_gallery()",
             ["InvalidateConfigurationRecommendations", "ReloadAllTimelines"]),
        ]
        host = self.host("--version", "2")
        for name, call, expected in cases:
            with self.subTest(name):
                run = subprocess.run(
                    [sys.executable, "-c", f"import ctypes; ctypes.CDLL({str(LIBRARY)!r})"
                     f".tavrinel_{call}"], env=interpreter_environment(), timeout=30)
                self.assertEqual(run.returncode, 0)
                self.assertEqual(host.calls(len(expected)), expected)

    def test_a_stuck_bus_holds_the_exit_for_about_a_second(self):
        # A socket that takes connections and never answers: the client is still connecting
        # when the caller exits, and the exit gives up instead of waiting forever.
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder, "stuck-bus")
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as stuck:
                stuck.bind(str(path))
                stuck.listen(8)
                environment = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=f"unix:path={path}")
                run = subprocess.run(
                    [sys.executable, "-c", f"import ctypes; ctypes.CDLL({str(LIBRARY)!r})"
                     ".tavrinel_reload_widgets(None)"], env=interpreter_environment(environment),
                    timeout=30)
                self.assertEqual(run.returncode, 0)

    def test_nothing_placed_is_not_the_same_as_no_answer(self):
        cases = [(("--placed", ""), []), (("--answer", "error"), None), ((), None)]
        for arguments, expected in cases:
            with self.subTest(arguments=arguments):
                host = self.host(*arguments) if arguments else None
                self.assertEqual(self.control.placed_kinds(), expected)
                if host:
                    host.stop()


if __name__ == "__main__":
    unittest.main()
