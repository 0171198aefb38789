"""widgetd against a private session bus, with throw-away XDG folders and a small group container.

The programs come from the environment: WIDGETD (the host), EXTENSION (the widget extension),
BUNDLE_SERVICES (the bundle's D-Bus service folder), LSAN_SUPPRESSIONS. Time limits are short
through widgetd's own options, so that a hung extension costs the tests about a second."""

import ast
import http.client
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "support"))
from png_pixels import brightness  # noqa: E402
from private_bus import PrivateBus  # noqa: E402
from gi.repository import Gio, GLib  # noqa: E402
WIDGETD = os.environ["WIDGETD"]
EXTENSION = os.environ["EXTENSION"]
FAKE = str(HERE / "fake_extension.py")
GROUP = "7KQ2T4VRNL.app.tavrinel"
HOST_NAME = "app.tavrinel.WidgetHost1"
WAIT_SECONDS = 20
# Room for the Python stand-in of the extension to start on a busy machine.
REQUEST_TIMEOUT = 5.0
FAST = ["--verbose", "--request-timeout", str(REQUEST_TIMEOUT), "--idle-exit", "0.3",
        "--coalesce", "0.2", "--min-reload", "0.5"]


def with_request_timeout(seconds):
    """FAST with another limit for each request to the extension."""
    options = list(FAST)
    options[options.index("--request-timeout") + 1] = str(seconds)
    return options

INDEX = {"plugins": [
    {"id": "notas", "slot": 1, "name": "Notas", "icon": "N", "accent": "#2747c8"},
    {"id": "clima", "slot": 2, "name": "Clima", "icon": "C", "sizes": ["medium", "large"]},
]}
CONTENT = {
    "notas": {"plugin": "notas", "running": True, "title": "Lista", "subtitle": "hoje",
              "actions": [{"id": "nova", "title": "Nova"}, {"id": "abrir", "title": "Abrir"}]},
    "clima": {"plugin": "clima", "running": True, "title": "24 °C", "subtitle": "Sol"},
}


def wait_until(predicate, what, seconds=WAIT_SECONDS):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.02)
    raise AssertionError(f"timed out waiting for {what}")


class Session:
    """A private bus, the XDG folders of a user, and at most one widgetd on that bus."""

    def __init__(self, test, service_dirs=()):
        folder = tempfile.TemporaryDirectory()
        test.addCleanup(folder.cleanup)
        self.home = Path(folder.name)
        self.config = self.home / "config"
        self.cache = self.home / "cache"
        self.state = self.home / "state"
        self.container = self.home / "data" / "group-containers" / GROUP
        # A session has its own runtime folder; without one the page's address falls back to
        # the cache folder, which the pictures may have made first with a looser mode.
        self.runtime = self.home / "run"
        self.runtime.mkdir(mode=0o700)
        (self.container / "widgets").mkdir(parents=True)
        (self.container / "widgets" / "index.json").write_text(json.dumps(INDEX))
        for plugin, content in CONTENT.items():
            (self.container / "widgets" / f"{plugin}.json").write_text(json.dumps(content))
        self.environment = {
            "HOME": str(self.home), "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8",
            "XDG_DATA_HOME": str(self.home / "data"), "XDG_CONFIG_HOME": str(self.config),
            "XDG_CACHE_HOME": str(self.cache), "XDG_STATE_HOME": str(self.state),
            "XDG_RUNTIME_DIR": str(self.runtime),
            "XDG_DATA_DIRS": str(self.home / "no-system-data"),
            "XDG_CONFIG_DIRS": str(self.home / "no-system-config"),
            # The developer's own GNOME appearance stays out of the pictures.
            "GSETTINGS_BACKEND": "memory",
            "LSAN_OPTIONS": f"suppressions={os.environ.get('LSAN_SUPPRESSIONS', '')}"
                            ":print_suppressions=0"}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                self.environment[name] = os.environ[name]
        self.bus = PrivateBus(self.home, self.environment, service_dirs)
        test.addCleanup(self.bus.stop)
        self.environment = self.bus.environment(self.environment)
        self.daemon = None
        test.addCleanup(self.stop)

    @property
    def placements(self):
        return self.config / "tavrinel" / "widgets.json"

    @property
    def log_path(self):
        return self.state / "tavrinel" / "widgetd.log"

    def script_the_fake_extension(self):
        """Where the fake extension reads its answers and writes down what it was asked."""
        script, requests = self.home / "script.json", self.home / "requests.log"
        self.environment.update(FAKE_EXTENSION_SCRIPT=str(script),
                                FAKE_EXTENSION_LOG=str(requests))
        return script, requests

    def log(self):
        return self.log_path.read_text() if self.log_path.exists() else ""

    def rounds(self):
        return [line for line in self.log().splitlines() if " rodada " in line]

    def start(self, extension=EXTENSION, options=FAST):
        self.stderr = open(self.home / "widgetd.stderr", "a")
        self.daemon = subprocess.Popen([WIDGETD, "serve", "--extension", extension, *options],
                                       env=self.environment, stdin=subprocess.DEVNULL,
                                       stdout=self.stderr, stderr=self.stderr)
        # Ready once the bus names this very process the owner of the host's name: only then
        # does a client's call reach it (a widgetd stopped just before may still be named).
        wait_until(lambda: self.owns_the_name() or self.daemon.poll() is not None,
                   "widgetd owning its name on the bus")
        self.assert_running()

    def owner_pid(self):
        """The process that owns the host's name now, or None."""
        status, answer, _ = self.bus.gdbus_call(
            "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus.GetConnectionUnixProcessID", HOST_NAME, check=False)
        # "(uint32 1234,)"
        return int(answer.split()[1].rstrip(",)")) if status == 0 else None

    def owns_the_name(self):
        return self.owner_pid() == self.daemon.pid

    def assert_running(self):
        if self.daemon.poll() is not None:
            raise AssertionError("widgetd ended: " + (self.home / "widgetd.stderr").read_text())

    def stop(self):
        if self.daemon and self.daemon.poll() is None:
            self.daemon.send_signal(signal.SIGTERM)
            self.daemon.wait(WAIT_SECONDS)
        if self.daemon:
            self.stderr.close()
        self.daemon = None

    def run(self, *arguments, check=True):
        result = subprocess.run([WIDGETD, *arguments], env=self.environment,
                                capture_output=True, text=True, timeout=WAIT_SECONDS)
        if check and result.returncode != 0:
            raise AssertionError(f"widgetd {' '.join(arguments)}: {result.stderr}")
        return result

    def place(self, kind, family):
        return self.run("place", kind, family).stdout.strip()

    def list(self):
        return json.loads(self.run("list").stdout)

    def picture(self, widget_id, scale=2):
        """The widget's picture at a scale; 2 is the host's own unless told otherwise."""
        return self.cache / "tavrinel" / "widgets" / f"{widget_id}@{scale}.png"

    def links(self, widget_id):
        return json.loads((self.cache / "tavrinel" / "widgets" / f"{widget_id}.links.json")
                          .read_text())

    def republish(self):
        """Changes what every plugin shows, as a host application does before it reloads: a
        reload of unchanged content leaves the pictures as they are."""
        self.generation = getattr(self, "generation", 0) + 1
        for plugin, content in CONTENT.items():
            changed = dict(content, title=f"{content['title']} {self.generation}")
            (self.container / "widgets" / f"{plugin}.json").write_text(json.dumps(changed))

    def inode(self, widget_id):
        path = self.picture(widget_id)
        return path.stat().st_ino if path.exists() else None

    def wait_for_rounds(self, count):
        return wait_until(lambda: len(self.rounds()) >= count, f"{count} rounds")

    def children(self):
        """The extension processes widgetd runs now; the desktop front end that `serve --desktop`
        starts beside it is a child too, and stays, so it does not count."""
        # A host the bus started on demand is no child of ours: it is found by its name.
        pid = self.daemon.pid if self.daemon else self.owner_pid()
        if pid is None:
            return []
        try:
            tasks = os.listdir(f"/proc/{pid}/task")
        except FileNotFoundError:
            return []
        found = []
        for task in tasks:
            try:
                with open(f"/proc/{pid}/task/{task}/children") as file:
                    found += file.read().split()
            except FileNotFoundError:
                pass
        return [child for child in found if not self.is_desktop_front(child)]

    @staticmethod
    def is_desktop_front(pid):
        try:
            arguments = Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")
        except OSError:
            return False
        return len(arguments) > 1 and arguments[1] == b"desktop"

    def settle(self):
        """Waits until no round is pending. A round that is drawing keeps the extension, which
        widgetd lets go 0.3 s after the last round (FAST); a round put off by the coalescing and
        the minimum reload interval (0.7 s together) comes within the quiet second after it."""
        while True:
            wait_until(lambda: not self.children(), "widgetd to let its extension go")
            before = len(self.rounds())
            time.sleep(1.0)
            if len(self.rounds()) == before and not self.children():
                return


class Placements(unittest.TestCase):
    def test_place_list_remove_survive_a_restart(self):
        session = Session(self)
        session.start()
        first = session.place("tavrinel.slot.1", "medium")
        second = session.place("tavrinel.slot.2", "large")
        third = session.place("tavrinel.slot.1", "medium")
        self.assertEqual(len({first, second, third}), 3)
        expected = [[first, "tavrinel.slot.1", "medium"], [second, "tavrinel.slot.2", "large"],
                    [third, "tavrinel.slot.1", "medium"]]
        wait_until(lambda: all(w["picture"] for w in session.list()), "every picture")
        self.assertEqual([[w["id"], w["kind"], w["family"]] for w in session.list()], expected)
        self.assertEqual(session.picture(first).read_bytes()[:8], b"\x89PNG\r\n\x1a\n")

        session.stop()
        session.start()
        self.assertEqual([[w["id"], w["kind"], w["family"]] for w in session.list()], expected)
        session.run("remove", second)
        self.assertEqual([w["id"] for w in session.list()], [first, third])
        # At once, or when the round drawing it after the restart ends.
        wait_until(lambda: not session.picture(second).exists(), "the removed widget's picture gone")
        saved = json.loads(session.placements.read_text())
        self.assertEqual([w["id"] for w in saved["widgets"]], [first, third])

    def test_refusals(self):
        session = Session(self)
        session.start()
        for arguments, message in [
                (["place", "tavrinel.slot.9", "small"],
                 "não oferece o widget \"tavrinel.slot.9\" (oferece: tavrinel.slot.1, tavrinel.slot.2)"),
                (["place", "tavrinel.slot.2", "small"], "não é oferecido no tamanho small"),
                (["place", "tavrinel.slot.1", "huge"], "tamanho desconhecido"),
                (["remove", "ABC"], "não há widget"),
                (["click", "ABC", "1", "1"], "não há widget")]:
            with self.subTest(arguments=arguments):
                result = session.run(*arguments, check=False)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
        self.assertEqual(session.list(), [])
        self.assertFalse(session.placements.exists())

    def test_an_unreadable_placements_file_is_set_aside(self):
        session = Session(self)
        session.placements.parent.mkdir(parents=True)
        for damaged in ['{"widgets": [{"id": "../../x", "kind": "k", "family": "small"}]}',
                        "não é JSON"]:
            with self.subTest(damaged=damaged):
                session.placements.write_text(damaged)
                session.start()
                self.assertEqual(session.list(), [])
                aside = [path for path in session.placements.parent.iterdir()
                         if path.name.startswith("widgets.json.ilegivel-")]
                self.assertEqual([path.read_text() for path in aside], [damaged])
                self.assertIn(str(aside[0]), session.log())
                self.assertFalse(session.placements.exists())
                session.stop()
                aside[0].unlink()

    def test_a_second_host_leaves_the_first_in_place(self):
        session = Session(self)
        session.start()
        second = subprocess.run([WIDGETD, "serve", "--extension", EXTENSION, *FAST],
                                env=session.environment, capture_output=True, text=True,
                                timeout=WAIT_SECONDS)
        self.assertEqual(second.returncode, 1)
        self.assertIn("outro widgetd já atende em app.tavrinel.WidgetHost1", second.stderr)
        session.assert_running()
        self.assertEqual(session.list(), [])

    def test_client_commands_without_a_host(self):
        session = Session(self)
        for arguments in (["list"], ["reload"], ["place", "tavrinel.slot.1", "small"]):
            with self.subTest(arguments=arguments):
                result = session.run(*arguments, check=False)
                self.assertEqual(result.returncode, 1)
                self.assertIn("widgetd não está rodando", result.stderr)
                self.assertIn("widgetd serve", result.stderr)

    def test_the_bus_starts_the_bundled_host(self):
        session = Session(self, service_dirs=[os.environ["BUNDLE_SERVICES"]])
        self.assertEqual(session.list(), [])
        pid = session.bus.owner_pid("app.tavrinel.WidgetHost1")
        self.assertTrue(os.readlink(f"/proc/{pid}/exe").endswith("Helpers/widgetd"))
        os.kill(pid, signal.SIGTERM)
        # Not ours to reap: gone once it has written its last words into the session's folders,
        # which go with the test.
        wait_until(lambda: has_ended(pid), "the host's end")


def has_ended(pid):
    """Whether the process is gone or only waits to be reaped."""
    try:
        state = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return True
    return state in ("Z", "X")


class CommandLine(unittest.TestCase):
    """What widgetd says about its own command line, before any bus is asked."""

    def test_help_version_and_wrong_command_lines(self):
        session = Session(self)
        usage = session.run("--help").stdout
        lines = [line.replace("uso:", "").split() for line in usage.splitlines()]
        commands = [words[1] for words in lines if words[:1] == ["widgetd"]]
        for command in ("serve", "open", "place", "remove", "list", "click", "reload"):
            self.assertIn(command, commands)
        for arguments, status, stream, expected in [
                (["--version"], 0, "stdout", "widgetd "),
                (["place", "--help"], 0, "stdout", "uso: widgetd serve"),
                ([], 2, "stderr", "uso: widgetd serve"),
                (["frobnicate"], 2, "stderr", "comando desconhecido: frobnicate"),
                (["serve", "--bogus"], 2, "stderr", "opção desconhecida: --bogus"),
                (["serve", "--bogus", "1"], 2, "stderr", "opção desconhecida: --bogus"),
                (["serve", "--scale"], 2, "stderr", "falta o valor de --scale"),
                (["place", "--bogus", "tavrinel.slot.1"], 2, "stderr", "opção desconhecida: --bogus"),
                (["click", "ABC", "-1", "-2.5"], 1, "stderr", "widgetd não está rodando"),
                (["open", "--bogus"], 2, "stderr", "opção desconhecida: --bogus")]:
            with self.subTest(arguments=arguments):
                result = session.run(*arguments, check=False)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(expected, getattr(result, stream))
        # Every command the usage lists is one widgetd knows: an option it does not take is
        # refused as an option, not the command as unknown.
        for command in sorted(set(commands) - {"--help"}):
            with self.subTest(command=command):
                result = session.run(command, "--no-such-option", check=False)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("opção desconhecida: --no-such-option", result.stderr)

    def test_open_browser_fails_when_no_browser_starts(self):
        session = Session(self)
        runtime = session.home / "runtime"
        (runtime / "tavrinel").mkdir(parents=True, mode=0o700)
        runtime.chmod(0o700)
        (runtime / "tavrinel" / "widgetd-page.json").write_text('{"port": 9, "token": "t"}\n')
        session.environment["XDG_RUNTIME_DIR"] = str(runtime)
        applications = session.home / "data" / "applications"
        applications.mkdir(parents=True)
        opened = session.home / "opened"
        for name, program in [("failing", "#!/bin/sh\nexit 3\n"),
                              ("handing-over", f"#!/bin/sh\nprintf '%s' \"$1\" > '{opened}'\n")]:
            script = session.home / name
            script.write_text(program)
            script.chmod(0o755)
            (applications / f"{name}.desktop").write_text(
                f"[Desktop Entry]\nType=Application\nName={name}\nExec={script} %u\n"
                "MimeType=x-scheme-handler/http;\n")
        mimeapps = session.config / "mimeapps.list"
        mimeapps.parent.mkdir(parents=True, exist_ok=True)
        for browser, status, message in [(None, 1, "nenhum navegador está configurado"),
                                         ("failing", 1, "terminou sem abrir a página"),
                                         ("handing-over", 0, "")]:
            with self.subTest(browser=browser):
                mimeapps.write_text("[Default Applications]\n" + (
                    f"x-scheme-handler/http={browser}.desktop\n" if browser else
                    "x-scheme-handler/http=none.desktop\n[Removed Associations]\n"
                    "x-scheme-handler/http=failing.desktop;handing-over.desktop;\n"))
                result = session.run("open", "--browser", check=False)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(result.stdout.strip(), "http://127.0.0.1:9/?token=t")
                self.assertIn(message, result.stderr)
        self.assertEqual(opened.read_text(), "http://127.0.0.1:9/?token=t")

    def test_place_with_nothing_published_says_what_to_write(self):
        session = Session(self)
        shutil.rmtree(session.container / "widgets")
        session.start()
        # The bundle's widgetd finds the bundle's extension, which says what is missing.
        bundled = Path(os.environ["BUNDLE_SERVICES"]).parents[2] / "Helpers/widgetd"
        for family in ("small", "medium", "large"):
            with self.subTest(family=family):
                result = subprocess.run([str(bundled), "place", "tavrinel.slot.1", family],
                                        env=session.environment, capture_output=True, text=True,
                                        timeout=WAIT_SECONDS)
                self.assertEqual(result.returncode, 1)
                self.assertNotIn("não é oferecido no tamanho", result.stderr)
                self.assertIn("nenhum plugin publicou nada ainda", result.stderr)
                self.assertIn(str(session.container / "widgets" / "index.json"), result.stderr)


class FrontEndClient:
    """A front end's own connection to the private bus, kept open: the host lays out on the
    monitors a caller reports for as long as that caller stays on the bus."""

    def __init__(self, test, session):
        self.connection = Gio.DBusConnection.new_for_address_sync(
            session.bus.address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        test.addCleanup(lambda: self.connection.is_closed() or self.connection.close_sync(None))

    def call(self, method, signature=None, *arguments, reply=None):
        parameters = GLib.Variant(signature, arguments) if signature else None
        result = self.connection.call_sync(
            "app.tavrinel.WidgetHost1", "/app/tavrinel/WidgetHost1", "app.tavrinel.WidgetHost1",
            method, parameters, GLib.VariantType(reply) if reply else None,
            Gio.DBusCallFlags.NO_AUTO_START, WAIT_SECONDS * 1000, None)
        return result.unpack() if result else None

    def refusal(self, method, signature, *arguments):
        """The host's error name and message for a call it must refuse."""
        try:
            self.call(method, signature, *arguments)
        except GLib.Error as error:
            return Gio.DBusError.get_remote_error(error), error.message
        raise AssertionError(f"{method}{arguments} was accepted")

    def report(self, *monitors):
        self.call("SetMonitors", "(aa{sv})", [monitor_entry(*m) for m in monitors])

    def configurations(self):
        return self.call("GetCurrentConfigurations", reply="(aa{sv})")[0]

    def serve_pointer(self, monitor):
        """Answers the host's question of which monitor is under the pointer."""
        node = Gio.DBusNodeInfo.new_for_xml(
            '<node><interface name="app.tavrinel.WidgetFront1"><method name="GetPointerMonitor">'
            '<arg type="s" direction="out"/></method></interface></node>')

        def on_call(connection, sender, path, interface, method, parameters, invocation):
            invocation.return_value(GLib.Variant("(s)", (monitor,)))
        self.connection.register_object("/app/tavrinel/WidgetFront1", node.interfaces[0],
                                        on_call, None, None)

    def place(self, session, kind, family):
        """`widgetd place`, answering the host's calls meanwhile."""
        process = subprocess.Popen([WIDGETD, "place", kind, family], env=session.environment,
                                   stdout=subprocess.PIPE, text=True)
        while process.poll() is None:
            GLib.MainContext.default().iteration(False)
            time.sleep(0.01)
        return process.stdout.read().strip()


def monitor_entry(name, geometry, workarea=None, primary=False):
    entry = {"name": GLib.Variant("s", name), "geometry": GLib.Variant("(iiii)", geometry),
             "primary": GLib.Variant("b", primary)}
    if workarea:
        entry["workarea"] = GLib.Variant("(iiii)", workarea)
    return entry


class Front(unittest.TestCase):
    """What front ends see of the host: positions, families, monitors, room, Quit."""

    def setUp(self):
        self.session = Session(self)
        self.session.start()
        self.front = FrontEndClient(self, self.session)

    def test_the_interface_version_and_what_configurations_say(self):
        version = self.front.connection.call_sync(
            "app.tavrinel.WidgetHost1", "/app/tavrinel/WidgetHost1",
            "org.freedesktop.DBus.Properties", "Get",
            GLib.Variant("(ss)", ("app.tavrinel.WidgetHost1", "Version")), None,
            Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
        self.assertEqual(version, 6)
        widget = self.session.place("tavrinel.slot.2", "medium")
        # No front end has reported monitors: no place yet, but the kind's name and sizes.
        entry = wait_until(lambda: [c for c in self.front.configurations() if "name" in c],
                           "the kind's name")[0]
        self.assertEqual((entry["id"], entry["name"], entry["families"]),
                         (widget, "C Clima", ["medium", "large"]))
        self.assertNotIn("monitor", entry)
        self.front.call("SetPosition", "(ssdd)", widget, "DP-1", 0.5, 0.25)
        entry = self.front.configurations()[0]
        self.assertEqual((entry["monitor"], entry["x"], entry["y"]), ("DP-1", 0.5, 0.25))
        saved = json.loads(self.session.placements.read_text())["widgets"][0]
        self.assertEqual(saved["position"], {"monitor": "DP-1", "x": 0.5, "y": 0.25})

    def test_guards_refuse_just_past_their_bounds(self):
        widget = self.session.place("tavrinel.slot.1", "small")
        for x, y, monitor, accepted in [(0.0, 1.0, "DP-1", True), (1.0001, 0.5, "DP-1", False),
                                        (0.5, -0.0001, "DP-1", False),
                                        (float("nan"), 0.5, "DP-1", False),
                                        (0.5, 0.5, "", False)]:
            with self.subTest(x=x, y=y, monitor=monitor):
                if accepted:
                    self.front.call("SetPosition", "(ssdd)", widget, monitor, x, y)
                else:
                    name, _ = self.front.refusal("SetPosition", "(ssdd)", widget, monitor, x, y)
                    self.assertEqual(name, "app.tavrinel.WidgetHost1.Error.InvalidArgument")
        self.assertEqual(self.front.refusal("SetPosition", "(ssdd)", "ABC", "DP-1", 0.1, 0.1)[0],
                         "app.tavrinel.WidgetHost1.Error.UnknownWidget")
        self.assertEqual(self.front.refusal("SetFamily", "(ss)", widget, "huge")[0],
                         "app.tavrinel.WidgetHost1.Error.InvalidFamily")

        screen = (0, 0, 800, 600)
        for monitors, accepted in [
                ([(f"M-{n}", (800 * n, 0, 800, 600)) for n in range(16)], True),
                ([(f"M-{n}", (800 * n, 0, 800, 600)) for n in range(17)], False),
                ([("DP-1", (0, 0, 1, 1))], True),
                ([("DP-1", (0, 0, 0, 600))], False),
                ([("DP-1", screen, (0, 0, 800, 600))], True),
                ([("DP-1", screen, (0, 1, 800, 600))], False),
                ([("DP-1", screen), ("DP-1", (800, 0, 800, 600))], False),
                ([("", screen)], False)]:
            with self.subTest(monitors=monitors[:2], count=len(monitors)):
                entries = [monitor_entry(*m) for m in monitors]
                if accepted:
                    self.front.call("SetMonitors", "(aa{sv})", entries)
                else:
                    name, _ = self.front.refusal("SetMonitors", "(aa{sv})", entries)
                    self.assertEqual(name, "app.tavrinel.WidgetHost1.Error.InvalidArgument")

    def test_no_room_refuses_with_a_notification_and_a_departed_front_end_frees_the_layout(self):
        notifications = self.session.home / "notifications"
        server = subprocess.Popen([sys.executable, str(HERE / "fake_notifications.py"),
                                   str(notifications)], env=self.session.environment,
                                  stdout=subprocess.PIPE, text=True)
        self.addCleanup(lambda: (server.terminate(), server.wait(WAIT_SECONDS)))
        self.assertEqual(server.stdout.readline().strip(), "ready")
        # Room for one small widget and no more: 24 + 170 + 24 points.
        self.front.report(("DP-1", (0, 0, 218, 218), None, True))
        first = self.session.place("tavrinel.slot.1", "small")
        entry = self.front.configurations()[0]
        self.assertEqual((entry["monitor"], entry["x"], entry["y"]), ("DP-1", 24 / 218, 24 / 218))
        for arguments in (["place", "tavrinel.slot.1", "small"],
                          ["place", "tavrinel.slot.2", "medium"]):
            result = self.session.run(*arguments, check=False)
            self.assertEqual(result.returncode, 1)
            self.assertIn("não há espaço livre na área de trabalho", result.stderr)
        self.assertEqual([w["id"] for w in self.session.list()], [first])
        told = wait_until(lambda: notifications.exists()
                          and len(notifications.read_text().splitlines()) >= 2 and
                          [json.loads(line) for line in notifications.read_text().splitlines()],
                          "two notifications")
        self.assertEqual(told[0]["summary"], "Sem espaço para o widget")
        self.assertIn("widget medium", told[1]["body"])
        name, _ = self.front.refusal("SetFamily", "(ss)", first, "medium")
        self.assertEqual(name, "app.tavrinel.WidgetHost1.Error.NoRoom")
        self.assertEqual(self.session.list()[0]["family"], "small")
        # A monitor a point too narrow for it: not shown anywhere, and said once. (A widget
        # that has a place keeps it without margins.)
        self.front.report(("DP-1", (0, 0, 169, 218), None, True))
        self.assertNotIn("monitor", self.front.configurations()[0])
        told = wait_until(lambda: len(notifications.read_text().splitlines()) >= 4 and
                          [json.loads(line) for line in notifications.read_text().splitlines()],
                          "the widget without room told")
        self.assertEqual(told[3]["body"],
                         "1 widget(s) não cabem na área de trabalho e ficam escondidos até "
                         "haver espaço")
        self.front.report(("DP-1", (0, 0, 169, 218), None, True))
        self.front.report(("DP-1", (0, 0, 170, 218), None, True))
        self.assertEqual(self.front.configurations()[0]["monitor"], "DP-1")
        self.assertEqual(len(notifications.read_text().splitlines()), 4)

        # The front end leaves: no monitors are known, and placing is free again.
        self.front.connection.close_sync(None)
        wait_until(lambda: self.session.run("place", "tavrinel.slot.1", "small",
                                            check=False).returncode == 0, "a place accepted")

    def test_new_widgets_go_to_the_monitor_under_the_pointer(self):
        self.front.report(("DP-1", (0, 0, 1600, 1000), (0, 32, 1600, 968), True),
                          ("HDMI-1", (1600, 0, 1280, 800)))
        self.front.serve_pointer("HDMI-1")
        widget = self.front.place(self.session, "tavrinel.slot.1", "small")
        entry = next(c for c in self.front.configurations() if c["id"] == widget)
        self.assertEqual((entry["monitor"], entry["x"], entry["y"]),
                         ("HDMI-1", (1280 - 24 - 170) / 1280, 24 / 800))
        # Its monitor unplugged: room lent on the primary, below its panel; plugged again: back.
        self.front.report(("DP-1", (0, 0, 1600, 1000), (0, 32, 1600, 968), True))
        entry = next(c for c in self.front.configurations() if c["id"] == widget)
        self.assertEqual((entry["monitor"], entry["y"]), ("DP-1", 32 / 1000))
        saved = json.loads(self.session.placements.read_text())["widgets"][0]["position"]
        self.assertEqual(saved["monitor"], "HDMI-1")
        self.front.report(("DP-1", (0, 0, 1600, 1000), (0, 32, 1600, 968), True),
                          ("HDMI-1", (1600, 0, 1280, 800)))
        entry = next(c for c in self.front.configurations() if c["id"] == widget)
        self.assertEqual((entry["monitor"], entry["y"]), ("HDMI-1", 24 / 800))

    def test_quit_ends_the_host_and_keeps_what_it_had(self):
        widget = self.session.place("tavrinel.slot.1", "small")
        wait_until(lambda: self.session.inode(widget), "the picture")
        result = self.session.run("quit")
        self.assertEqual(result.returncode, 0)
        # Returned once the name is free: at once a new host can be started.
        self.assertFalse(self.session.bus.has_owner("app.tavrinel.WidgetHost1"))
        self.session.daemon.wait(WAIT_SECONDS)
        self.assertEqual(self.session.daemon.returncode, 0)
        self.assertTrue(self.session.picture(widget).exists())
        self.session.start()
        self.assertEqual([w["id"] for w in self.session.list()], [widget])
        self.session.stop()
        result = self.session.run("quit")
        self.assertEqual((result.returncode, result.stderr.strip()),
                         (0, "widgetd: o widgetd não estava rodando"))


class Reloads(unittest.TestCase):
    def setUp(self):
        self.session = Session(self)
        self.session.start()
        self.notes = [self.session.place("tavrinel.slot.1", family) for family in
                      ("small", "medium")]
        self.weather = self.session.place("tavrinel.slot.2", "medium")
        self.everyone = self.notes + [self.weather]
        wait_until(lambda: all(self.session.inode(i) for i in self.everyone), "pictures")
        self.session.settle()

    def inodes(self):
        return {widget: self.session.inode(widget) for widget in self.everyone}

    def test_a_reload_redraws_the_widgets_of_its_kind_and_reload_all_every_one(self):
        for arguments, redrawn in [(["tavrinel.slot.1"], self.notes),
                                   (["tavrinel.slot.2"], [self.weather]),
                                   (["tavrinel.slot.7"], []),
                                   ([], self.everyone)]:
            with self.subTest(arguments=arguments):
                before = self.inodes()
                rounds = len(self.session.rounds())
                self.session.republish()
                self.session.run("reload", *arguments)
                if redrawn:
                    self.session.wait_for_rounds(rounds + 1)
                self.session.settle()
                after = self.inodes()
                self.assertEqual(sorted(w for w in self.everyone if after[w] != before[w]),
                                 sorted(redrawn))

    def test_a_new_title_keeps_the_link_map_file(self):
        links = self.session.cache / "tavrinel" / "widgets" / f"{self.weather}.links.json"
        before, picture = links.stat().st_ino, self.session.inode(self.weather)
        rounds = len(self.session.rounds())
        self.session.republish()
        self.session.run("reload", "tavrinel.slot.2")
        self.session.wait_for_rounds(rounds + 1)
        self.session.settle()
        self.assertNotEqual(self.session.inode(self.weather), picture)
        self.assertEqual(links.stat().st_ino, before)

    def test_an_unchanged_reload_leaves_every_picture_as_it_was(self):
        before = self.inodes()
        rounds = len(self.session.rounds())
        self.session.run("reload")
        self.session.wait_for_rounds(rounds + 1)
        self.session.settle()
        # Drawn to compare, but neither written nor announced.
        self.assertIn("3 desenho(s), 0 imagem(ns) nova(s)", self.session.rounds()[rounds])
        self.assertEqual(self.inodes(), before)

    def test_widgets_showing_one_card_share_one_drawing(self):
        twins = [self.weather] + [self.session.place("tavrinel.slot.2", "medium")
                                  for _ in range(2)]
        wait_until(lambda: all(self.session.inode(w) for w in twins), "pictures")
        self.session.settle()
        rounds = len(self.session.rounds())
        self.session.republish()
        self.session.run("reload", "tavrinel.slot.2")
        self.session.wait_for_rounds(rounds + 1)
        self.session.settle()
        self.assertIn("1 linha(s) do tempo, 1 desenho(s), 3 imagem(ns) nova(s)",
                      self.session.rounds()[rounds])
        self.assertEqual(len({self.session.inode(w) for w in twins}), 1)
        self.assertEqual(len({json.dumps(self.session.links(w)) for w in twins}), 1)

    def test_a_burst_of_reloads_is_one_round(self):
        rounds = len(self.session.rounds())
        self.session.republish()
        self.session.run("reload", *["tavrinel.slot.1", "tavrinel.slot.2"] * 4)
        self.session.wait_for_rounds(rounds + 1)
        self.session.settle()
        new = self.session.rounds()[rounds:]
        self.assertEqual(len(new), 1, new)
        # One timeline per kind and family, one picture per widget.
        self.assertIn("3 linha(s) do tempo, 3 desenho(s), 3 imagem(ns) nova(s)", new[0])

    def test_a_new_host_scale_draws_every_widget_at_it(self):
        subprocess.run(["gdbus", "call", "--session", "--dest", "app.tavrinel.WidgetHost1",
                        "--object-path", "/app/tavrinel/WidgetHost1", "--method",
                        "app.tavrinel.WidgetHost1.SetScale", "3"],
                       env=self.session.environment, check=True, capture_output=True)
        wait_until(lambda: all(self.session.picture(w, 3).exists() for w in self.everyone),
                   "every widget drawn at scale 3")
        self.assertEqual(png_size(self.session.picture(self.weather, 3)), (3 * 364, 3 * 170))
        self.assertEqual(self.session.list()[0]["picture"],
                         str(self.session.picture(self.notes[0], 3)))


class Rounds(unittest.TestCase):
    """The fake extension, whose kinds share prefixes and whose answers can be held back."""

    KINDS = ["k", "k2", "xk"]

    def setUp(self):
        self.session = Session(self)
        self.script, self.requests = self.session.script_the_fake_extension()
        self.write_script()

    def write_script(self, delays=None):
        # An hour until the timelines ask to be renewed: no timed wake comes during a test.
        self.script.write_text(json.dumps({
            "configurations": [{"kind": kind, "supportedFamilies": ["systemSmall"]}
                               for kind in self.KINDS],
            "timelines": {kind: {"offsets": [0], "policy": {"afterOffset": 3600}}
                          for kind in self.KINDS},
            "links": {"size": [170, 170], "widgetURL": None, "links": []},
            "delays": delays or {}}))

    def timelines_asked(self):
        lines = self.requests.read_text().splitlines() if self.requests.exists() else []
        return [request["kind"] for request in map(json.loads, lines)
                if request["command"] == "timeline"]

    def place_each_kind(self):
        widgets = [self.session.place(kind, "small") for kind in self.KINDS]
        wait_until(lambda: all(self.session.inode(w) for w in widgets), "every picture")
        self.session.settle()

    def test_a_reload_names_one_kind_exactly(self):
        self.session.start(extension=FAKE)
        self.place_each_kind()
        for kind, reloaded in [("k", ["k"]), ("k2", ["k2"]), ("xk", ["xk"]),
                               ("x", []), ("k22", []), ("K", []), ("k ", [])]:
            with self.subTest(kind=kind):
                asked = len(self.timelines_asked())
                rounds = len(self.session.rounds())
                self.session.run("reload", kind)
                if reloaded:
                    self.session.wait_for_rounds(rounds + 1)
                self.session.settle()
                self.assertEqual(sorted(self.timelines_asked()[asked:]), reloaded)

    def test_work_asked_for_during_a_round_follows_it(self):
        # Time enough for the held answer: a request that timed out would be retried at a
        # timed wake of its own.
        self.session.start(extension=FAKE, options=with_request_timeout(10))
        self.place_each_kind()
        asked = len(self.timelines_asked())
        rounds = len(self.session.rounds())
        self.write_script(delays={"timeline": 3})
        self.session.run("reload", "k")
        wait_until(lambda: len(self.timelines_asked()) > asked, "the round's timeline request")
        # The extension is holding its answer back: this reload comes during the round.
        self.write_script()
        self.session.run("reload", "k2")
        self.assertEqual(len(self.session.rounds()), rounds, "the round ended too soon")
        wait_until(lambda: len(self.timelines_asked()) > asked + 1,
                   "the reload asked during the round")
        self.session.wait_for_rounds(rounds + 2)
        self.assertEqual(self.timelines_asked()[asked:], ["k", "k2"])
        for line in self.session.rounds()[rounds:]:
            self.assertIn(" 0 falha(s)", line)

    def test_a_round_of_several_kinds_is_shared_by_two_extensions(self):
        self.session.start(extension=FAKE)
        self.place_each_kind()
        widgets = {kind: [self.session.place(kind, "small") for _ in range(2)]
                   for kind in self.KINDS}
        wait_until(lambda: all(self.session.inode(w) for ws in widgets.values() for w in ws),
                   "every picture")
        self.session.settle()
        lines = len(self.requests.read_text().splitlines())
        rounds = len(self.session.rounds())
        # Held answers: the second process takes work while the first is busy.
        self.write_script(delays={"timeline": 0.3, "render": 0.3})
        self.session.run("reload")
        self.session.wait_for_rounds(rounds + 1)
        self.session.settle()
        asked = [json.loads(line) for line in self.requests.read_text().splitlines()[lines:]]
        renders = [request for request in asked if request["command"] == "render"]
        self.assertEqual(sorted(request["kind"] for request in renders), sorted(self.KINDS))
        self.assertEqual(len({request["pid"] for request in asked}), 2, asked)
        self.assertIn("3 linha(s) do tempo, 3 desenho(s), 9 imagem(ns) nova(s)",
                      self.session.rounds()[rounds])
        # Each widget shows what was drawn for its own kind.
        for kind, ws in widgets.items():
            for widget in ws:
                drawn_for, _ = json.loads(self.session.picture(widget).read_bytes()[12:])
                self.assertEqual(drawn_for, kind)

    def test_quit_returns_once_both_extensions_have_ended(self):
        statuses = self.session.home / "statuses"
        stub = self.session.home / "stub-extension"
        stub.write_text(f"#!/bin/sh\n'{FAKE}' \"$@\"\necho $? >> '{statuses}'\n")
        stub.chmod(0o755)
        options = list(FAST)
        options[options.index("--idle-exit") + 1] = "600"
        self.session.start(extension=str(stub), options=options)
        widgets = [self.session.place(kind, "small") for kind in self.KINDS]
        wait_until(lambda: all(self.session.inode(w) for w in widgets), "every picture")
        self.session.run("reload")  # several kinds: both processes draw
        wait_until(lambda: len({request["pid"] for request in
                                map(json.loads, self.requests.read_text().splitlines())}) == 2,
                   "the second extension process")
        self.session.run("quit")
        self.assertEqual(statuses.read_text().split(), ["0", "0"])

    def test_the_idle_extension_ends_on_its_closed_input(self):
        statuses = self.session.home / "statuses"
        stub = self.session.home / "stub-extension"
        # Not exec'd: the shell outlives the extension to write down how it ended.
        stub.write_text(f"#!/bin/sh\n'{FAKE}' \"$@\"\necho $? >> '{statuses}'\n")
        stub.chmod(0o755)
        self.session.start(extension=str(stub))
        widget = self.session.place("k", "small")
        wait_until(lambda: self.session.inode(widget), "the picture")
        wait_until(lambda: statuses.exists() and statuses.read_text(), "the idle extension's end")
        self.assertEqual(statuses.read_text().split(), ["0"])
        # A later round starts it again, and it ends the same way.
        self.session.run("reload", "k")
        wait_until(lambda: len(statuses.read_text().split()) == 2, "the second end")
        self.assertEqual(statuses.read_text().split(), ["0", "0"])


def png_size(path):
    header = Path(path).read_bytes()[:24]
    return struct.unpack(">II", header[16:24])


class Scales(unittest.TestCase):
    """Pictures at the scales clients ask for, drawn while someone wants them."""

    def setUp(self):
        self.session = Session(self)
        self.session.start()
        self.widget = self.session.place("tavrinel.slot.1", "small")
        wait_until(lambda: self.session.inode(self.widget), "the first picture")
        self.session.settle()

    def picture_at(self, scale, client=None):
        if client is None:
            result = subprocess.run(
                ["gdbus", "call", "--session", "--dest", "app.tavrinel.WidgetHost1",
                 "--object-path", "/app/tavrinel/WidgetHost1", "--method",
                 "app.tavrinel.WidgetHost1.GetPictureAtScale", self.widget, str(scale)],
                env=self.session.environment, capture_output=True, text=True,
                timeout=WAIT_SECONDS)
            self.assertEqual(result.returncode, 0, result.stderr)
            return ast.literal_eval(result.stdout)
        return client.call_sync(
            "app.tavrinel.WidgetHost1", "/app/tavrinel/WidgetHost1", "app.tavrinel.WidgetHost1",
            "GetPictureAtScale", GLib.Variant("(su)", (self.widget, scale)),
            GLib.VariantType("(ss)"), Gio.DBusCallFlags.NONE, WAIT_SECONDS * 1000,
            None).unpack()

    def redrawn_scales(self, files):
        """Reloads every widget and tells which of `files` (scale: inode) were drawn anew."""
        rounds = len(self.session.rounds())
        self.session.republish()
        self.session.run("reload")
        self.session.wait_for_rounds(rounds + 1)
        self.session.settle()
        return sorted(scale for scale, inode in files.items()
                      if self.session.picture(self.widget, scale).exists()
                      and self.session.picture(self.widget, scale).stat().st_ino != inode)

    def inodes(self, scales):
        return {scale: self.session.picture(self.widget, scale).stat().st_ino for scale in scales}

    def test_each_scale_asked_for_comes_at_its_pixel_size(self):
        rounds = len(self.session.rounds())
        links = None
        for scale in (1, 2, 3):
            with self.subTest(scale=scale):
                path, text = self.picture_at(scale)
                self.assertEqual(path, str(self.session.picture(self.widget, scale)))
                self.assertEqual(png_size(path), (170 * scale, 170 * scale))
                # One link map, in points, for every scale.
                self.assertEqual(json.loads(text)["size"], [170, 170])
                links = links or text
                self.assertEqual(text, links)
        # Each missing scale alone is drawn, for the entry the others show.
        new = self.session.rounds()[rounds:]
        self.assertEqual(len(new), 2, new)
        for line in new:
            self.assertIn("0 linha(s) do tempo, 1 desenho(s)", line)

    def test_a_scale_is_drawn_while_its_caller_stays_on_the_bus(self):
        address = self.session.environment["DBUS_SESSION_BUS_ADDRESS"]
        client = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self.picture_at(1, client)
        self.assertEqual(self.redrawn_scales(self.inodes([1, 2])), [1, 2])
        # Its wants end with it: the reload draws the host's scale alone, and the picture at
        # the scale nobody wants now goes, being of an older state.
        client.close_sync(None)
        wait_until(lambda: "saiu do barramento" in self.session.log(), "the client gone")
        self.assertEqual(self.redrawn_scales(self.inodes([1, 2])), [2])
        self.assertFalse(self.session.picture(self.widget, 1).exists())
        self.assertIn("1 desenho(s)", self.session.rounds()[-1])

    def test_refusals(self):
        for widget, scale, error in [(self.widget, 0, "InvalidArgument"),
                                     (self.widget, 4, "InvalidArgument"),
                                     ("ABC", 2, "UnknownWidget"), ("", 2, "UnknownWidget")]:
            with self.subTest(widget=widget, scale=scale):
                result = subprocess.run(
                    ["gdbus", "call", "--session", "--dest", "app.tavrinel.WidgetHost1",
                     "--object-path", "/app/tavrinel/WidgetHost1", "--method",
                     "app.tavrinel.WidgetHost1.GetPictureAtScale", widget, str(scale)],
                    env=self.session.environment, capture_output=True, text=True,
                    timeout=WAIT_SECONDS)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("app.tavrinel.WidgetHost1.Error." + error, result.stderr)


class Failures(unittest.TestCase):
    """A stub before the real extension hangs, crashes or runs it, as its mode file says."""

    def setUp(self):
        self.session = Session(self)
        self.mode = self.session.home / "mode"
        self.pids = self.session.home / "pids"
        self.mode.write_text("normal")
        stub = self.session.home / "stub-extension"
        stub.write_text(f"""#!/bin/sh
echo $$ >> '{self.pids}'
case "$(cat '{self.mode}')" in
    hang) exec sleep 600 ;;
    crash) exit 3 ;;
    garble) echo nonsense; exec sleep 600 ;;
    huge) echo '{{"ok": true, "links": {{}}, "bytes": 4611686018427387904}}'; exec sleep 600 ;;
esac
exec '{EXTENSION}' "$@"
""")
        stub.chmod(0o755)
        self.session.start(extension=str(stub))
        self.widget = self.session.place("tavrinel.slot.1", "medium")
        wait_until(lambda: self.session.inode(self.widget), "the first picture")
        self.session.settle()

    def test_a_failing_extension_is_replaced_and_the_last_picture_kept(self):
        for mode, logged in [("hang", "não respondeu dentro de"),
                             ("crash", "terminou com o código 3"),
                             ("garble", "resposta ilegível"),
                             ("huge", "a resposta anunciou 4611686018427387904 bytes")]:
            with self.subTest(mode=mode):
                good = self.session.inode(self.widget)
                # The extension ends when idle; the next round starts the stub afresh.
                wait_until(lambda: not self.extension_alive(), "the idle extension to end")
                self.mode.write_text(mode)
                rounds = len(self.session.rounds())
                self.session.run("reload", "tavrinel.slot.1")
                self.session.wait_for_rounds(rounds + 1)
                self.assertIn(logged, self.session.log())
                self.assertIn("1 falha(s)", self.session.rounds()[rounds])
                self.assertEqual(self.session.inode(self.widget), good)
                self.assertFalse(self.extension_alive(), "the failed extension still runs")
                self.session.assert_running()

                self.mode.write_text("normal")
                self.session.republish()
                self.session.run("reload", "tavrinel.slot.1")
                wait_until(lambda: self.session.inode(self.widget) != good, "a new picture")
                self.session.settle()

    def extension_alive(self):
        for pid in self.pids.read_text().split():
            try:
                with open(f"/proc/{pid}/stat") as stat:
                    if stat.read().split(") ")[1][0] != "Z":
                        return True
            except FileNotFoundError:
                pass
        return False


class Clicks(unittest.TestCase):
    def setUp(self):
        self.session = Session(self)
        applications = self.session.home / "data" / "applications"
        applications.mkdir(parents=True)
        self.received = self.session.home / "received"
        recorder = self.session.home / "record-link"
        recorder.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{self.received}'\n")
        recorder.chmod(0o755)
        (applications / "recorder.desktop").write_text(
            f"[Desktop Entry]\nType=Application\nName=Recorder\nExec={recorder} %u\n"
            "MimeType=x-scheme-handler/tavrinel;\n")
        self.session.config.mkdir(parents=True, exist_ok=True)
        (self.session.config / "mimeapps.list").write_text(
            "[Default Applications]\nx-scheme-handler/tavrinel=recorder.desktop\n")

    def received_links(self):
        return self.received.read_text().splitlines() if self.received.exists() else []

    def test_a_click_opens_the_link_under_it(self):
        self.session.start()
        widget = self.session.place("tavrinel.slot.1", "medium")
        links = wait_until(lambda: self.links(widget), "the link map")
        buttons = {link["url"]: link["frame"] for link in links["links"]}
        x, y, width, height = buttons["tavrinel://widget/notas/abrir"]
        for point, url in [((x + width / 2, y + height / 2), "tavrinel://widget/notas/abrir"),
                           ((5, 5), "tavrinel://widget/notas")]:
            with self.subTest(point=point):
                result = self.session.run("click", widget, str(point[0]), str(point[1]))
                self.assertEqual(result.stdout.strip(), url)
                wait_until(lambda: url in self.received_links(), f"{url} to arrive")
        refused = self.session.run("click", widget, "1000", "5", check=False)
        self.assertEqual(refused.returncode, 1)

    def test_only_widget_links_are_opened(self):
        script = self.session.home / "script.json"
        log = self.session.home / "requests.log"
        self.session.environment.update(FAKE_EXTENSION_SCRIPT=str(script),
                                        FAKE_EXTENSION_LOG=str(log))
        links = [
            [0, 0, 10, 10, "https://example.com/"],
            [10, 0, 10, 10, "file:///etc/passwd"],
            [20, 0, 10, 10, "tavrinel://widget/a/../../x?y=1"],
            [30, 0, 10, 10, "tavrinel://evil/a"],
            [40, 0, 10, 10, "tavrinel://user@widget/a"],
            [50, 0, 10, 10, "-tavrinel://widget/a"],
            [60, 0, 30, 30, "tavrinel://widget/outer"],
            [65, 5, 10, 10, "tavrinel://widget/inner"],
        ]
        script.write_text(json.dumps({
            "configurations": [{"kind": "k", "supportedFamilies": ["systemSmall"]}],
            "timelines": {"k": {"offsets": [0], "policy": "never"}},
            "links": {"size": [170, 170], "widgetURL": "tavrinel://widget/a%20b",
                      "links": [{"frame": frame, "url": url} for *frame, url in links]}}))
        self.session.start(extension=FAKE)
        widget = self.session.place("k", "small")
        wait_until(lambda: self.session.inode(widget), "the picture")
        for x, opened in [(5, None), (15, None), (25, None), (35, None), (45, None), (55, None),
                          (62, "tavrinel://widget/outer"), (70, "tavrinel://widget/inner"),
                          (150, "tavrinel://widget/a%20b")]:
            with self.subTest(x=x):
                result = self.session.run("click", widget, str(x), "7", check=False)
                if opened is None:
                    self.assertEqual(result.returncode, 1)
                    self.assertIn("não é tavrinel://widget", result.stderr)
                else:
                    self.assertEqual(result.stdout.strip(), opened, result.stderr)
        wait_until(lambda: len(self.received_links()) == 3, "the three links")
        self.assertEqual(sorted(self.received_links()),
                         ["tavrinel://widget/a%20b", "tavrinel://widget/inner",
                          "tavrinel://widget/outer"])

    def links(self, widget):
        for entry in self.session.list():
            if entry["id"] == widget and entry["picture"]:
                return self.session.links(widget)
        return None


class MissingLinkHandler(unittest.TestCase):
    """Right after installing, before the desktop database knows the application, or with no
    application at all: the click's error says what to run."""

    def test_the_error_says_what_to_run(self):
        session = Session(self)
        applications = session.home / "data" / "applications"
        applications.mkdir(parents=True)
        session.start()
        widget = session.place("tavrinel.slot.1", "medium")
        wait_until(lambda: any(w["id"] == widget and w["picture"] for w in session.list()),
                   "the picture")
        result = session.run("click", widget, "5", "5", check=False)
        self.assertEqual(result.returncode, 1)
        self.assertIn("nenhum aplicativo instalado abre links tavrinel://", result.stderr)

        (applications / "app.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=App\nExec=/bin/true %u\n"
            "MimeType=x-scheme-handler/tavrinel;\n")
        result = session.run("click", widget, "5", "5", check=False)
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"rode: update-desktop-database {applications}", result.stderr)


class PageAccess(unittest.TestCase):
    """The page's locks against near misses, request by request: the token by query and by
    cookie, the Host, and the Origin of a POST. No browser: the headers are ours to choose."""

    def setUp(self):
        self.session = Session(self)
        runtime = self.session.home / "run"
        runtime.mkdir(mode=0o700, exist_ok=True)
        self.session.environment["XDG_RUNTIME_DIR"] = str(runtime)
        self.session.start(options=[*FAST, "--http"])
        address = runtime / "tavrinel" / "widgetd-page.json"
        found = json.loads(wait_until(lambda: address.exists() and address.read_text(),
                                      "the page's address"))
        self.port, self.token = found["port"], found["token"]
        self.host = f"127.0.0.1:{self.port}"
        self.origin = f"http://{self.host}"

    def ask(self, method, target, headers):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=WAIT_SECONDS)
        self.addCleanup(connection.close)
        connection.request(method, target, body=b"x=1" if method == "POST" else None,
                           headers={"Host": self.host, **headers})
        response = connection.getresponse()
        response.read()
        return response.status

    def near_misses(self):
        token = self.token
        other = "1" if token[-1] == "0" else "0"
        misses = [token[:-1], token + "0", token[:1], token[:-1] + other, token.upper(), "",
                  token + token]
        return [given for given in misses if given != token]

    def test_the_token_opens_only_when_whole(self):
        # By query, the token is traded for a cookie (303); by cookie, the page itself comes.
        cases = [(f"/?token={self.token}", {}, 303),
                 ("/", {"Cookie": f"widgetd_token={self.token}"}, 200),
                 ("/", {"Cookie": f"a=1; widgetd_token={self.token}; b=2"}, 200),
                 ("/", {"Cookie": f"widgetd_tokens={self.token}"}, 403),
                 ("/", {"Cookie": f"xwidgetd_token={self.token}"}, 403),
                 (f"/?tokens={self.token}", {}, 403)]
        for given in self.near_misses():
            cases += [(f"/?token={given}", {}, 403),
                      ("/", {"Cookie": f"widgetd_token={given}"}, 403)]
        for target, headers, status in cases:
            with self.subTest(target=target, headers=headers):
                self.assertEqual(self.ask("GET", target, headers), status)

    def test_a_post_comes_from_the_page_itself_or_not_at_all(self):
        cookie = {"Cookie": f"widgetd_token={self.token}"}
        port = str(self.port)
        # Admitted, a POST to no route is answered 404; refused, 403.
        cases = [(self.origin, cookie, 404)]
        for origin in [f"http://127.0.0.1:{port}0", f"http://127.0.0.1:{port[:-1]}",
                       f"http://127.0.0.1:{int(port) % 65535 + 1}", f"{self.origin}/",
                       f"{self.origin}.evil.example", f"http://127.0.0.10:{port}",
                       f"http://127.0.0.1.nip.io:{port}", f"http://localhost:{port}",
                       f"https://127.0.0.1:{port}", "http://127.0.0.1", "null", ""]:
            cases.append((origin, cookie, 403))
        for given in self.near_misses():
            cases.append((self.origin, {"Cookie": f"widgetd_token={given}"}, 403))
        for origin, headers, status in cases:
            with self.subTest(origin=origin, headers=headers):
                self.assertEqual(self.ask("POST", "/nowhere", {**headers, "Origin": origin}),
                                 status)
        # The token in the address does not stand in for the cookie on a POST.
        self.assertEqual(self.ask("POST", f"/nowhere?token={self.token}", {"Origin": self.origin}),
                         403)

    def test_the_host_is_this_address_exactly(self):
        cookie = {"Cookie": f"widgetd_token={self.token}"}
        # A Host with a port past 65535 is turned away by the HTTP library itself (400).
        for host, served in [(self.host, True), (f"{self.host}0", False),
                             (f"127.0.0.1:{str(self.port)[:-1]}", False),
                             (f"127.0.0.10:{self.port}", False), (f"localhost:{self.port}", False),
                             ("127.0.0.1", False)]:
            with self.subTest(host=host):
                status = self.ask("GET", "/", {**cookie, "Host": host})
                self.assertIn(status, (200,) if served else (400, 403))


class Timelines(unittest.TestCase):
    """The fake extension's timelines, dated from the moment it is asked."""

    def setUp(self):
        self.session = Session(self)
        self.script, self.requests = self.session.script_the_fake_extension()

    def write_script(self, timeline):
        self.script.write_text(json.dumps({
            "configurations": [{"kind": "k", "supportedFamilies": ["systemSmall"]}],
            "timelines": {"k": timeline},
            "links": {"size": [170, 170], "widgetURL": None, "links": []}}))

    def requests_seen(self):
        lines = self.requests.read_text().splitlines() if self.requests.exists() else []
        return [json.loads(line) for line in lines]

    def test_entries_are_shown_when_their_date_comes_and_the_policy_asks_again(self):
        # Seconds apart, so that a busy machine's delays (several seconds beside a compositor's
        # tests) do not reorder them.
        self.write_script({"offsets": [-5, 0, 5], "policy": {"afterOffset": 9}})
        self.session.start(extension=FAKE)
        started = time.monotonic()
        widget = self.session.place("k", "small")
        wait_until(lambda: sum(r["command"] == "timeline" for r in self.requests_seen()) >= 2,
                   "the second timeline", seconds=30)
        elapsed = time.monotonic() - started
        self.write_script({"offsets": [0], "policy": "never"})
        wait_until(lambda: sum(r["command"] == "timeline" for r in self.requests_seen()) >= 3,
                   "the timeline after the policy's date", seconds=30)
        self.session.settle()
        time.sleep(1)
        seen = [(r["command"], r.get("entry", {}).get("index")) for r in self.requests_seen()
                if r["command"] != "configurations"]
        # The latest entry already come, then the next at its date, then a new timeline at
        # the policy's date; `never` asks no more.
        self.assertEqual(seen, [("timeline", None), ("render", 1), ("render", 2),
                                ("timeline", None), ("render", 1), ("render", 2),
                                ("timeline", None), ("render", 0)])
        self.assertGreater(elapsed, 8.8)
        self.assertTrue(self.session.picture(widget).exists())

    def test_a_timeline_that_asks_for_the_past_does_not_spin(self):
        self.write_script({"offsets": [-10], "policy": {"afterOffset": -10}})
        self.session.start(extension=FAKE, options=[*FAST[:-1], "1"])
        self.session.place("k", "small")
        timelines = lambda: sum(r["command"] == "timeline" for r in self.requests_seen())
        # The policy's date has passed already: the timeline is asked again, but no sooner than
        # the minimum reload interval (1 s) allows, however slowly the machine runs.
        wait_until(lambda: timelines() >= 2, "the timeline asked again")
        asked = timelines()
        time.sleep(2.5)
        self.assertLessEqual(timelines() - asked, 3)


class Appearance(unittest.TestCase):
    """The pictures follow the desktop's settings portal, mocked on the private bus, over the
    host's own setting."""

    PORTAL = "org.freedesktop.portal.Desktop"
    PORTAL_PATH = "/org/freedesktop/portal/desktop"
    SETTINGS = "org.freedesktop.portal.Settings"

    def start_portal(self, session, scheme):
        import dbus
        import dbusmock
        portal = subprocess.Popen([sys.executable, "-m", "dbusmock", self.PORTAL,
                                   self.PORTAL_PATH, self.SETTINGS],
                                  env={**os.environ, **session.environment},
                                  stdout=subprocess.DEVNULL)
        self.addCleanup(portal.wait, WAIT_SECONDS)
        self.addCleanup(portal.kill)
        bus = dbus.bus.BusConnection(session.environment["DBUS_SESSION_BUS_ADDRESS"])
        self.addCleanup(bus.close)
        mock = wait_until(lambda: self.mock(bus, dbus, dbusmock), "the mocked portal")
        mock.AddMethod(self.SETTINGS, "ReadOne", "ss", "v",
                       f"ret = dbus.UInt32({scheme}, variant_level=1)")
        return lambda value: mock.EmitSignal(
            self.SETTINGS, "SettingChanged", "ssv",
            ["org.freedesktop.appearance", "color-scheme", dbus.UInt32(value, variant_level=1)])

    def mock(self, bus, dbus, dbusmock):
        if not bus.name_has_owner(self.PORTAL):
            return None
        return dbus.Interface(bus.get_object(self.PORTAL, self.PORTAL_PATH), dbusmock.MOCK_IFACE)

    def test_the_pictures_switch_with_the_desktop(self):
        session = Session(self)
        set_scheme = self.start_portal(session, 2)  # light
        # The host's own setting says dark; the desktop's preference wins.
        session.start(options=[*FAST, "--appearance", "dark"])
        widget = session.place("tavrinel.slot.1", "medium")
        wait_until(lambda: session.inode(widget), "the first picture")
        session.settle()
        self.assertIn("aparência light (portal)", session.log())
        self.assertGreater(brightness(session.picture(widget), 4, 85), 200)

        light = session.inode(widget)
        set_scheme(1)  # dark
        wait_until(lambda: session.inode(widget) != light, "the dark picture")
        session.settle()
        self.assertIn("aparência dark (portal)", session.log())
        self.assertLess(brightness(session.picture(widget), 4, 85), 80)

        # No preference: the host's own setting, which SetAppearance changes, decides.
        dark = session.inode(widget)
        set_scheme(0)
        subprocess.run(["gdbus", "call", "--session", "--dest", "app.tavrinel.WidgetHost1",
                        "--object-path", "/app/tavrinel/WidgetHost1", "--method",
                        "app.tavrinel.WidgetHost1.SetAppearance", "light"],
                       env=session.environment, check=True, capture_output=True)
        wait_until(lambda: session.inode(widget) != dark, "the light picture again")
        session.settle()
        self.assertIn("aparência light (fallback)", session.log())
        self.assertGreater(brightness(session.picture(widget), 4, 85), 200)


CONTROL_CLIENT = """
import ctypes, sys
library = ctypes.CDLL(sys.argv[1])
library.tavrinel_current_widgets.restype = ctypes.c_void_p
library.tavrinel_free.argtypes = [ctypes.c_void_p]

def current():
    answer = library.tavrinel_current_widgets()
    text = "NULL" if answer is None else ctypes.string_at(answer).decode()
    library.tavrinel_free(answer)
    return text

for word in sys.argv[2:]:
    if word == "current":
        print(current(), flush=True)
    elif word == "refresh":
        library.tavrinel_refresh_gallery()
    else:
        library.tavrinel_reload_widgets(word.encode())
"""


class ControlLibrary(unittest.TestCase):
    """The host application's road: the bundle's control library, loaded by path, against a
    running widgetd."""

    def client(self, *words):
        environment = dict(self.session.environment)
        if os.environ.get("CONTROL_PRELOAD"):
            environment.update(LD_PRELOAD=os.environ["CONTROL_PRELOAD"],
                               ASAN_OPTIONS="detect_leaks=0")
        return subprocess.run([sys.executable, "-c", CONTROL_CLIENT,
                               os.environ["CONTROL_LIBRARY"], *words],
                              env=environment, capture_output=True, text=True,
                              timeout=WAIT_SECONDS, check=True).stdout.split()

    def test_reloads_and_lists_the_placed_widgets(self):
        self.session = Session(self)
        self.session.start()
        self.assertEqual(self.client("current"), [])  # the empty text: nothing placed
        widgets = [self.session.place(kind, family) for kind, family in
                   [("tavrinel.slot.1", "small"), ("tavrinel.slot.2", "medium"),
                    ("tavrinel.slot.1", "medium")]]
        wait_until(lambda: all(self.session.inode(w) for w in widgets), "every picture")
        self.session.settle()
        self.assertEqual(self.client("current"),
                         ["tavrinel.slot.1,tavrinel.slot.2,tavrinel.slot.1"])

        before = {w: self.session.inode(w) for w in widgets}
        # A call that waits for its answer after the reload: the reload has left by then.
        self.session.republish()
        self.client("tavrinel.slot.2", "current")
        wait_until(lambda: self.session.inode(widgets[1]) != before[widgets[1]],
                   "slot 2 redrawn")
        self.session.settle()
        self.assertEqual([self.session.inode(w) == before[w] for w in widgets],
                         [True, False, True])

        before = {w: self.session.inode(w) for w in widgets}
        self.session.republish()
        self.client("refresh", "current")
        wait_until(lambda: all(self.session.inode(w) != before[w] for w in widgets),
                   "every widget redrawn")


class ServeMode(unittest.TestCase):
    """The extension's own side of the conversation."""

    def test_requests_in_a_row_and_errors_that_do_not_end_it(self):
        session = Session(self)
        extension = subprocess.Popen([EXTENSION, "serve"], env=session.environment,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE)

        def ask(request):
            line = request if isinstance(request, str) else json.dumps(request)
            extension.stdin.write(line.encode() + b"\n")
            extension.stdin.flush()
            header = json.loads(extension.stdout.readline())
            return header, extension.stdout.read(header.get("bytes", 0))

        timeline, _ = ask({"command": "timeline", "kind": "tavrinel.slot.1", "family": "medium"})
        self.assertTrue(timeline["ok"])
        # Serving, the extension has confined itself, which first bars it from gaining
        # privileges; a Landlock ruleset shows nowhere else from outside.
        status = Path(f"/proc/{extension.pid}/status").read_text()
        self.assertIn("NoNewPrivs:\t1", status)
        self.assertTrue((session.container / "actions").is_dir())
        result = timeline["result"]
        self.assertEqual(len(result["dates"]), len(result["entries"]))
        self.assertEqual(result["dates"][0], result["entries"][0]["date"])
        for request, error in [("{", "não é um objeto"),
                               ({"command": "render", "kind": "tavrinel.slot.1"}, "--family"),
                               ({"command": "render", "kind": "tavrinel.slot.1",
                                 "family": "small", "entry": {"no": 1}}, "não é uma entrada"),
                               ({"command": "render", "kind": "tavrinel.slot.1",
                                 "family": "small", "scale": 2.5}, "scale"),
                               ({"command": "timeline", "kind": "tavrinel.slot.1",
                                 "entry": {}}, "entry"),
                               ({"command": "timeline", "kind": "tavrinel.slot.1",
                                 "unless": "0"}, "unless"),
                               ({"command": "render", "kind": "tavrinel.slot.1",
                                 "family": "small", "unless": 7}, "unless")]:
            with self.subTest(request=request):
                header, payload = ask(request)
                self.assertFalse(header["ok"])
                self.assertIn(error, header["error"])
                self.assertEqual(payload, b"")
        entry = result["entries"][0]
        fingerprints = {}
        for appearance in ("light", "dark"):
            header, picture = ask({"command": "render", "kind": "tavrinel.slot.1",
                                   "family": "medium", "appearance": appearance, "scale": 1,
                                   "entry": entry})
            self.assertTrue(header["ok"], header)
            self.assertEqual(picture[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual(len(picture), header["bytes"])
            self.assertEqual(header["links"]["size"], [364, 170])
            self.assertEqual(header["links"]["widgetURL"], "tavrinel://widget/notas")
            self.assertEqual([link["url"] for link in header["links"]["links"]],
                             ["tavrinel://widget/notas/nova", "tavrinel://widget/notas/abrir"])
            fingerprints[appearance] = header["fingerprint"]
        self.assertNotEqual(fingerprints["light"], fingerprints["dark"])
        # The picture the host already has: neither encoded nor sent again, whatever it is
        # called; any other fingerprint gets the whole picture.
        for unless, unchanged in [(fingerprints["dark"], True), (fingerprints["light"], False),
                                  ("", False)]:
            with self.subTest(unless=unless):
                header, picture = ask({"command": "render", "kind": "tavrinel.slot.1",
                                       "family": "medium", "appearance": "dark", "scale": 1,
                                       "entry": entry, "unless": unless})
                self.assertTrue(header["ok"], header)
                self.assertEqual(header["fingerprint"], fingerprints["dark"])
                self.assertEqual(header.get("unchanged", False), unchanged)
                self.assertEqual(len(picture), header["bytes"])
                self.assertEqual(picture == b"", unchanged)
                self.assertEqual(len(header["links"]["links"]), 2)
        extension.stdin.close()
        self.assertEqual(extension.wait(WAIT_SECONDS), 0)


if __name__ == "__main__":
    unittest.main()
