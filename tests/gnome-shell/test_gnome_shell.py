"""The GNOME Shell extension inside a headless GNOME Shell (Wayland, one virtual monitor), on a
private session bus where widgetd is started by bus activation only, as the extension asks for
it. One shell serves a whole suite. Looks at the screen the way a user would: screenshots through
the shell's screenshot service, clicks and keys through the remote desktop service; a probe
extension hides the start-up overview and counts actors.

Needs GNOME_SHELL_EXTENSION (the extension assembled in the build tree) besides test_widgetd's
programs; GNOME_SHELL_REQUIRED=1 turns a missing gnome-shell into a failure instead of a skip."""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

from fake_host import FakeHost
from gi.repository import Gio, GLib
from private_bus import PrivateBus
from test_desktop import Image, RecordingSession, eventually
from test_widgetd import EXTENSION, FAST, WAIT_SECONDS, WIDGETD, wait_until

HERE = Path(__file__).resolve().parent
UUID = "widgets@tavrinel.app"
PROBE_UUID = "probe@tests.tavrinel.app"
SCREEN = (1280, 800)
BACKGROUND = (46, 139, 87)  # the desktop's colour, as the pictures are compared on it
HOST = ("app.tavrinel.WidgetHost1", "/app/tavrinel/WidgetHost1", "app.tavrinel.WidgetHost1")
PROBE = ("app.tavrinel.Tests.ShellProbe", "/app/tavrinel/Tests/ShellProbe",
         "app.tavrinel.Tests.ShellProbe")
SHELL_EXTENSIONS = ("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Extensions")
BTN_LEFT, BTN_RIGHT = 0x110, 0x111
KEY_TAB, KEY_RETURN, KEY_DOWN = 0xff09, 0xff0d, 0xff54
STEP_SECONDS = 0.05

SETTINGS = """[org/gnome/shell]
enabled-extensions=['{probe}', '{uuid}']
welcome-dialog-last-shown-version='999'
[org/gnome/desktop/interface]
enable-hot-corners=false
[org/gnome/desktop/background]
picture-uri=''
picture-uri-dark=''
picture-options='none'
color-shading-type='solid'
primary-color='#{colour}'
"""


class SuiteScope:
    """What Session needs of a test, for a session that lasts a whole suite."""

    def __init__(self, suite):
        self.addCleanup = suite.addClassCleanup


class Shell:
    """A headless GNOME Shell on the session's bus, with the extension and the probe enabled."""

    def __init__(self, scope, session, size=SCREEN, scale=1):
        self.session = session
        self.size = size
        self.scale = scale
        home = session.home
        runtime = home / "shell-runtime"
        runtime.mkdir(mode=0o700)
        settings = session.config / "glib-2.0" / "settings"
        settings.mkdir(parents=True, exist_ok=True)
        (settings / "keyfile").write_text(SETTINGS.format(
            probe=PROBE_UUID, uuid=UUID, colour="%02x%02x%02x" % BACKGROUND))
        extensions = home / "data" / "gnome-shell" / "extensions"
        shutil.copytree(os.environ["GNOME_SHELL_EXTENSION"], extensions / UUID)
        shutil.copytree(HERE / PROBE_UUID, extensions / PROBE_UUID)
        # The shell wants a system bus (the login manager's); an empty one will do.
        (home / "system-bus").mkdir()
        self.system_bus = PrivateBus(home / "system-bus", session.environment)
        scope.addCleanup(self.system_bus.stop)
        environment = {
            **session.environment, "XDG_RUNTIME_DIR": str(runtime),
            "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
            "GSETTINGS_BACKEND": "keyfile",
            "DBUS_SYSTEM_BUS_ADDRESS": self.system_bus.address,
            "PATH": f"{Path(WIDGETD).parent}:/usr/bin:/bin"}
        self.log_path = home / "shell.log"
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(
                ["gnome-shell", "--headless", "--wayland", "--no-x11", "--virtual-monitor",
                 f"{size[0]}x{size[1]}"],
                env=environment, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        scope.addCleanup(self.stop)
        self.bus = Gio.DBusConnection.new_for_address_sync(
            session.bus.address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        scope.addCleanup(self.bus.close_sync, None)
        wait_until(self.ready, "the shell started, showing the desktop", seconds=90)
        # The screenshot service serves only the names of its own tools.
        self.call(("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus"),
                  "RequestName", GLib.Variant("(su)", ("org.gnome.Screenshot", 4)))
        remote = ("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                  "org.gnome.Mutter.RemoteDesktop")
        path = self.call(remote, "CreateSession")[0]
        self.remote = ("org.gnome.Mutter.RemoteDesktop", path,
                       "org.gnome.Mutter.RemoteDesktop.Session")
        self.call(self.remote, "Start")
        if scale != 1:
            self.set_scale(scale)

    def set_scale(self, scale):
        """The monitor's scale, as the display settings set it."""
        config = ("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                  "org.gnome.Mutter.DisplayConfig")
        serial, monitors, _, _ = self.call(config, "GetCurrentState")
        (connector, *_), modes, _ = monitors[0]
        mode = next(mode for mode in modes if mode[6].get("is-current"))
        self.call(config, "ApplyMonitorsConfig", GLib.Variant(
            "(uua(iiduba(ssa{sv}))a{sv})",
            (serial, 1, [(0, 0, float(scale), 0, True, [(connector, mode[0], {})])], {})))
        wait_until(lambda: self.call(config, "GetCurrentState")[2][0][2] == scale,
                   f"the monitor at scale {scale}")

    def ready(self):
        if self.process.poll() is not None:
            raise AssertionError("gnome-shell ended:\n" + self.log_tail())
        try:
            return self.call(PROBE, "Ready")[0]
        except GLib.Error:
            return False

    def log_tail(self):
        return "\n".join(self.log_path.read_text(errors="replace").splitlines()[-40:])

    def stop(self):
        if self.process.poll() is not None:
            print(f"gnome-shell ended by itself ({self.process.returncode}):\n{self.log_tail()}",
                  file=sys.stderr)
        # Its exit status at SIGTERM says nothing about the tests.
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(20)

    def call(self, target, method, parameters=None):
        name, path, interface = target
        reply = self.bus.call_sync(name, path, interface, method, parameters, None,
                                   Gio.DBusCallFlags.NONE, 30000, None)
        return reply.unpack() if reply else None

    def screenshot(self):
        with tempfile.NamedTemporaryFile(suffix=".png") as shot:
            self.call(("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                       "org.gnome.Shell.Screenshot"), "Screenshot",
                      GLib.Variant("(bbs)", (False, False, shot.name)))
            return Image.of_png(shot.name)

    def pointer_to(self, x, y):
        # Relative motion only: to the bottom-right corner first, where it stops, then back.
        self.call(self.remote, "NotifyPointerMotionRelative", GLib.Variant("(dd)", (5000, 5000)))
        self.move_by(x - (self.size[0] - 1), y - (self.size[1] - 1))

    def move_by(self, dx, dy):
        # A relative motion counts in points: the monitor's scale multiplies it.
        self.call(self.remote, "NotifyPointerMotionRelative",
                  GLib.Variant("(dd)", (dx / self.scale, dy / self.scale)))

    def button(self, button, pressed):
        self.call(self.remote, "NotifyPointerButton", GLib.Variant("(ib)", (button, pressed)))

    def click(self, x, y, button=BTN_LEFT):
        self.pointer_to(x, y)
        self.button(button, True)
        self.button(button, False)

    def drag(self, start, end, button=BTN_LEFT):
        self.pointer_to(*start)
        self.button(button, True)
        steps = 5
        for _ in range(steps):
            time.sleep(STEP_SECONDS)
            self.move_by((end[0] - start[0]) / steps, (end[1] - start[1]) / steps)
        time.sleep(STEP_SECONDS)
        self.button(button, False)

    def key(self, keysym):
        for pressed in (True, False):
            self.call(self.remote, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, pressed)))

    def press_until(self, keysym, moved, what):
        """Presses `keysym` until `moved()`. On a busy machine a press that reaches a menu still
        settling after its opening click can be lost, and the wait for it would never end; it
        is pressed again only after a long while, so that a slow press is not taken twice."""
        for attempt in range(4):
            self.key(keysym)
            try:
                return wait_until(moved, what, seconds=WAIT_SECONDS / 4)
            except AssertionError:
                if attempt == 3:
                    raise

    def focused(self):
        """The name of what has the keyboard focus, as a screen reader says it."""
        return self.call(PROBE, "FocusedName")[0]

    def choose(self, item):
        """Walks the open menu down to `item` and activates it; the items it passed."""
        wait_until(self.focused, "the menu's first item focused")
        passed = []
        for _ in range(8):
            current = self.focused()
            if current == item:
                self.key(KEY_RETURN)
                # Gone from the screen: until then a press only ends its closing.
                wait_until(lambda: not self.call(PROBE, "MenuShown")[0], "the menu closed")
                return passed
            passed.append(current)
            self.press_until(KEY_DOWN, lambda: self.focused() != current, "the next item")
        raise AssertionError(f"no item {item} in the menu")

    def actor_count(self):
        """The extension's actors on the stage: its group and one per widget shown."""
        return self.call(PROBE, "ActorCount", GLib.Variant("(s)", ("tavrinel-widget",)))[0]

    def set_enabled(self, enabled):
        method = "EnableExtension" if enabled else "DisableExtension"
        self.call(SHELL_EXTENSIONS, method, GLib.Variant("(s)", (UUID,)))
        # The shell disables and enables again every extension enabled after this one, which
        # may be the probe.
        self.session.bus.wait_for_owner(PROBE[0])

    def match_rules(self):
        """How many bus match rules the shell's connection holds (signal subscriptions and
        name watches)."""
        bus = ("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus")
        owner = self.call(bus, "GetNameOwner", GLib.Variant("(s)", ("org.gnome.Shell",)))[0]
        stats = self.call(("org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus.Debug.Stats"), "GetConnectionStats",
                          GLib.Variant("(s)", (owner,)))[0]
        return stats["MatchRules"]


class ShellTest(unittest.TestCase):
    """One shell and one session for the suite; each test starts from no widgets placed."""

    size = SCREEN
    scale = 1

    @classmethod
    def setUpClass(cls):
        scope = SuiteScope(cls)
        services = Path(tempfile.mkdtemp(prefix="tavrinel-services-"))
        cls.addClassCleanup(shutil.rmtree, services, ignore_errors=True)
        # The host as the session bus starts it, with the tests' short time limits.
        (services / "app.tavrinel.WidgetHost1.service").write_text(
            "[D-BUS Service]\nName=app.tavrinel.WidgetHost1\n"
            f"Exec={WIDGETD} serve --extension {EXTENSION} {' '.join(FAST)}\n")
        cls.session = RecordingSession(scope, service_dirs=[services])
        cls.shell = Shell(scope, cls.session, cls.size, cls.scale)

    def setUp(self):
        self.shell.set_enabled(True)
        for widget in self.session.list():
            self.session.run("remove", widget["id"])
        wait_until(lambda: self.shell.actor_count() <= 1, "no widget shown")
        received = self.session.received
        if received.exists():
            received.unlink()

    def host_version(self):
        return self.shell.call(("app.tavrinel.WidgetHost1", "/app/tavrinel/WidgetHost1",
                                "org.freedesktop.DBus.Properties"), "Get",
                               GLib.Variant("(ss)", (HOST[2], "Version")))[0]

    def where(self, widget_id):
        """Where the host says the widget is, in screen pixels, once it says so (for hosts
        that keep no positions, where the extension put it)."""
        if self.host_version() < 5:
            def shown():
                found, x, y = self.shell.call(PROBE, "ActorPosition", GLib.Variant(
                    "(s)", (f"tavrinel-widget-{widget_id}",)))[0]
                return (x, y) if found else None
            return wait_until(shown, f"{widget_id} shown")

        def known():
            for entry in self.shell.call(HOST, "GetCurrentConfigurations")[0]:
                if entry["id"] == widget_id and "x" in entry:
                    return (round(entry["x"] * self.size[0]), round(entry["y"] * self.size[1]))
            return None
        return wait_until(known, f"the place of {widget_id}")

    def assert_shown(self, widget_id, screen=None):
        """The widget's picture, pixel for pixel, where the host says it is; its box."""
        path = self.session.picture(widget_id, self.scale)

        def shown():
            picture = Image.of_png(path)
            x, y = self.where(widget_id)
            shot = screen or self.shell.screenshot()
            self.assertEqual(shot.differences(picture, x, y, skip_corner=0), 0,
                             f"{widget_id} at {x},{y}")
            return x, y, picture.width, picture.height
        wait_until(path.exists, "the picture at the monitor's scale")
        return eventually(shown, f"{widget_id} on the screen")

    def assert_background(self, box):
        x, y, width, height = box
        shot = self.shell.screenshot()
        for point in [(x + width // 2, y + height // 2), (x + 10, y + 10)]:
            self.assertEqual(shot.pixel(*point), BACKGROUND, f"at {point}")


@unittest.skipIf(not shutil.which("gnome-shell") and os.environ.get("GNOME_SHELL_REQUIRED") != "1",
                 "no gnome-shell here; scripts/bootstrap installs it")
class Widgets(ShellTest):
    def test_placed_widgets_appear_and_go_without_a_restart(self):
        first = self.session.place("tavrinel.slot.1", "small")
        second = self.session.place("tavrinel.slot.2", "medium")
        boxes = [self.assert_shown(first), self.assert_shown(second)]
        (x1, y1, w1, h1), (x2, y2, w2, h2) = boxes
        self.assertTrue(x1 >= x2 + w2 or x2 >= x1 + w1 or y1 >= y2 + h2 or y2 >= y1 + h1)
        self.session.run("remove", first)
        eventually(lambda: self.assert_background(boxes[0]), "the removed widget gone")
        self.assert_shown(second)

    def test_clicks_reach_the_links_under_the_pointer_and_a_reload_repaints(self):
        widget = self.session.place("tavrinel.slot.1", "small")
        x, y, width, height = self.assert_shown(widget)
        buttons = {link["url"]: link["frame"] for link in self.session.links(widget)["links"]}
        bx, by, bw, bh = buttons["tavrinel://widget/notas/abrir"]
        expected = []
        # The transparent corner first: a link it opened by mistake would come before the
        # button's, which the first wait then sees.
        for point, url in [((1, 1), None),
                           ((bx + bw / 2, by + bh / 2), "tavrinel://widget/notas/abrir"),
                           ((width / 2, 30), "tavrinel://widget/notas")]:
            self.shell.click(int(x + point[0]), int(y + point[1]))
            if url:
                expected.append(url)
            try:
                wait_until(lambda: self.session.received_links() == expected, "the links")
            except AssertionError:
                self.fail(f"links {self.session.received_links()}, not {expected}; the host's "
                          f"log ends:\n{self.session.log()[-2000:]}")

        before = self.shell.screenshot()
        # Read before the reload is asked: a host that redraws at once would otherwise give
        # the new picture here, and the screen could never differ from it.
        old = Image.of_png(self.session.picture(widget, 1))
        content = self.session.container / "widgets" / "notas.json"
        changed = json.loads(content.read_text())
        changed["title"] = "Outra lista bem diferente"
        content.write_text(json.dumps(changed))
        self.session.run("reload")
        eventually(lambda: self.assertGreater(
            self.shell.screenshot().differences(old, x, y, skip_corner=0), 100), "new pixels")
        self.assert_shown(widget)
        self.assertGreater(before.differences(Image.of_png(self.session.picture(widget, 1)),
                                              x, y, skip_corner=0), 100)

    def test_keyboard_reaches_each_link_by_its_title(self):
        widget = self.session.place("tavrinel.slot.1", "small")
        self.assert_shown(widget)
        self.assertTrue(self.shell.call(PROBE, "FocusGroup",
                                        GLib.Variant("(s)", ("tavrinel-widgets",)))[0])

        def focused():
            return self.shell.call(PROBE, "FocusedName")[0]
        names = [focused()]
        # Round the widget twice: its own link, its buttons in order, and back to the first.
        for _ in range(5):
            self.shell.key(KEY_TAB)
            previous = names[-1]
            names.append(wait_until(lambda: (lambda name: name != previous and name)(focused()),
                                    "the focus moved on"))
        self.assertEqual(names, ["notas", "Nova", "Abrir"] * 2)
        self.shell.key(KEY_RETURN)
        wait_until(lambda: self.session.received_links() == ["tavrinel://widget/notas/abrir"],
                   "the link of the focused button")

    def test_the_secondary_click_menu_resizes_and_removes(self):
        widget = self.session.place("tavrinel.slot.1", "small")
        x, y, width, height = self.assert_shown(widget)
        # The sizes the host offers (a host without them offers none), then adding widgets,
        # then the removal.
        if self.host_version() >= 5:
            self.shell.click(x + width // 2, y + height // 2, BTN_RIGHT)
            self.shell.choose("Médio")
            wait_until(lambda: [w["family"] for w in self.session.list()] == ["medium"],
                       "the medium widget")
            x, y, width, height = self.assert_shown(widget)
            self.assertEqual((width, height), (364, 170))
        self.shell.click(x + width // 2, y + height // 2, BTN_RIGHT)
        self.shell.choose("Remover widget")
        wait_until(lambda: self.session.list() == [], "the widget removed")
        eventually(lambda: self.assert_background((x, y, width, height)), "the widget gone")
        self.assertEqual(self.session.received_links(), [])  # the menu's clicks open nothing

    def test_a_drag_moves_the_widget_and_the_host_keeps_its_place(self):
        widget = self.session.place("tavrinel.slot.1", "small")
        x, y, width, height = self.assert_shown(widget)
        start = (x + width // 2, y + height // 2)
        self.shell.drag(start, (start[0] - 300, start[1] + 200))
        if self.host_version() >= 5:
            # The host may snap the place to its grid, a few pixels off the drop.
            moved = wait_until(lambda: (lambda place: place != (x, y) and place)(
                self.where(widget)), "the new place stored")
            self.assertLess(abs(moved[0] - (x - 300)) + abs(moved[1] - (y + 200)), 16)
        moved = self.assert_shown(widget)
        self.assertLess(abs(moved[0] - (x - 300)) + abs(moved[1] - (y + 200)), 16)
        self.assertEqual(self.session.received_links(), [])  # a drag is no click


@unittest.skipIf(not shutil.which("gnome-shell") and os.environ.get("GNOME_SHELL_REQUIRED") != "1",
                 "no gnome-shell here; scripts/bootstrap installs it")
class Lifecycle(ShellTest):
    def test_enabled_and_disabled_ten_times_it_leaves_nothing_behind(self):
        widgets = [self.session.place("tavrinel.slot.1", "small"),
                   self.session.place("tavrinel.slot.2", "medium")]
        for widget in widgets:
            self.assert_shown(widget)
        self.assertEqual(self.shell.actor_count(), 1 + len(widgets))
        self.shell.set_enabled(False)
        self.assertEqual(self.shell.actor_count(), 0)
        rules = self.shell.match_rules()
        for cycle in range(10):
            self.shell.set_enabled(True)
            if cycle % 2:
                # Shown in full before it goes; the other cycles end with calls in flight.
                wait_until(lambda: self.shell.actor_count() == 1 + len(widgets), "the widgets")
            self.shell.set_enabled(False)
            self.assertEqual(self.shell.actor_count(), 0, f"cycle {cycle}")
        # Answers to calls made before a disable come later, and must find nothing to do.
        self.session.run("reload")
        self.session.settle()
        self.assertEqual(self.shell.actor_count(), 0)
        self.assertEqual(self.shell.match_rules(), rules, "bus watches or subscriptions left")
        self.shell.set_enabled(True)
        for widget in widgets:
            self.assert_shown(widget)

    def test_nothing_is_shown_while_the_host_is_away_and_all_comes_back_with_it(self):
        widget = self.session.place("tavrinel.slot.1", "small")
        box = self.assert_shown(widget)
        self.session.bus.wait_for_owner(HOST[0])
        os.kill(self.session.bus.owner_pid(HOST[0]), signal.SIGTERM)
        self.session.bus.wait_for_owner(HOST[0], owned=False)
        wait_until(lambda: self.shell.actor_count() == 1, "the widget gone with the host")
        self.assert_background(box)
        # Any call to the host's name starts it again.
        self.assertEqual([w["id"] for w in self.session.list()], [widget])
        self.assert_shown(widget)


@unittest.skipIf(not shutil.which("gnome-shell") and os.environ.get("GNOME_SHELL_REQUIRED") != "1",
                 "no gnome-shell here; scripts/bootstrap installs it")
class Scale(ShellTest):
    # Twice 960 × 600 points: the smallest a monitor may be at scale 2 is 800 × 480.
    size = (1920, 1200)
    scale = 2

    def test_a_monitor_of_scale_2_shows_the_picture_drawn_at_2_pixel_for_pixel(self):
        widget = self.session.place("tavrinel.slot.1", "small")
        x, y, width, height = self.assert_shown(widget)
        self.assertEqual((width, height), (340, 340))
        bx, by, bw, bh = {link["url"]: link["frame"] for link in
                          self.session.links(widget)["links"]}["tavrinel://widget/notas/nova"]
        self.shell.click(int(x + (bx + bw / 2) * 2), int(y + (by + bh / 2) * 2))
        wait_until(lambda: self.session.received_links() == ["tavrinel://widget/notas/nova"],
                   "the button's link")
        self.assertFalse(self.session.picture(widget, 1).exists(), "a scale nobody shows")


@unittest.skipIf(not shutil.which("gnome-shell") and os.environ.get("GNOME_SHELL_REQUIRED") != "1",
                 "no gnome-shell here; scripts/bootstrap installs it")
class LaidOutByTheHost(unittest.TestCase):
    """Against a stand-in host that keeps positions and lays widgets out (interface version 5):
    what the extension reports, asks and shows."""

    @classmethod
    def setUpClass(cls):
        scope = SuiteScope(cls)
        cls.session = RecordingSession(scope)
        cls.shell = Shell(scope, cls.session)
        # Comes after the shell: the extension finds it when its name appears.
        cls.host = FakeHost(cls.session.bus.address, cls.session.home / "fake-host")
        cls.addClassCleanup(cls.host.stop)
        cls.session.bus.wait_for_owner(HOST[0])

    def setUp(self):
        self.shell.set_enabled(True)

    def place(self, widgets):
        self.host.set_widgets({widget_id: {"kind": "tavrinel.slot.1", "family": "small",
                                           "name": "Notas", "families": ["small", "medium"],
                                           **widget} for widget_id, widget in widgets.items()})

    def shown_at(self, widget_id):
        found, x, y = self.shell.call(PROBE, "ActorPosition", GLib.Variant(
            "(s)", (f"tavrinel-widget-{widget_id}",)))[0]
        return (x, y) if found else None

    def assert_shown(self, widget_id, x, y):
        picture = self.host.picture(widget_id, 1)
        wait_until(picture.exists, "the picture")
        eventually(lambda: self.assertEqual(self.shell.screenshot().differences(
            Image.of_png(picture), x, y, skip_corner=0), 0), f"{widget_id} at {x},{y}")

    def test_reports_its_monitors_and_shows_widgets_only_where_the_host_put_them(self):
        self.place({"A": {"colour": (200, 40, 40), "position": ["Meta-0", 0.5, 0.25]},
                    "B": {"colour": (40, 40, 200), "position": None}})
        # A disable withdraws the monitors with an empty report; the one to read is the latest
        # of the extension enabled now.
        reports = wait_until(lambda: (lambda calls: calls and calls[-1][0] and calls)(
            self.host.calls_of("SetMonitors")), "the monitors")
        (monitor,) = reports[-1][0]
        self.assertEqual(monitor["name"], "Meta-0")
        self.assertEqual(monitor["geometry"], (0, 0, *SCREEN))
        self.assertTrue(monitor["primary"])
        x, y, width, height = monitor["workarea"]
        self.assertEqual((x, width), (0, SCREEN[0]))
        self.assertTrue(0 < y < 100 and y + height == SCREEN[1], "without the top bar")

        self.assert_shown("A", 640, 200)
        self.assertIsNone(self.shown_at("B"), "no place yet: not shown")
        self.place({"A": {"colour": (200, 40, 40), "position": ["Meta-0", 0.5, 0.25]},
                    "B": {"colour": (40, 40, 200), "position": ["Meta-0", 0.1, 0.5]}})
        self.assert_shown("B", 128, 400)

        # New widgets go to the monitor under the pointer, where the interface description
        # has the front ends say which that is.
        description = Path(os.environ["GNOME_SHELL_EXTENSION"]) / "app.tavrinel.WidgetHost1.xml"
        if "app.tavrinel.WidgetFront1" not in description.read_text():
            return
        self.shell.pointer_to(300, 300)
        front = self.shell.call(("org.gnome.Shell", "/app/tavrinel/WidgetFront1",
                                 "app.tavrinel.WidgetFront1"), "GetPointerMonitor")
        self.assertEqual(front, ("Meta-0",))

    def test_a_drag_stores_the_place_and_the_menu_offers_the_kinds_sizes(self):
        self.place({"A": {"colour": (40, 160, 40), "position": ["Meta-0", 0.5, 0.25]}})
        self.assert_shown("A", 640, 200)
        self.shell.drag((725, 285), (525, 385))
        stored = wait_until(lambda: self.host.calls_of("SetPosition"), "the place stored")
        widget, monitor, x, y = stored[-1]
        self.assertEqual((widget, monitor), ("A", "Meta-0"))
        self.assertAlmostEqual(x * SCREEN[0], 440, delta=2)
        self.assertAlmostEqual(y * SCREEN[1], 300, delta=2)
        self.assertEqual(self.host.calls_of("Click"), [])

        # The menu: the kind's two sizes, the current one first, adding widgets, removal.
        self.shell.click(440 + 85, 300 + 85, BTN_RIGHT)
        self.assertEqual(wait_until(self.shell.focused, "the menu"), "Pequeno")
        self.shell.choose("Médio")
        wait_until(lambda: self.host.calls_of("SetFamily") == [("A", "medium")], "medium")
        self.shell.click(440 + 85, 300 + 85, BTN_RIGHT)
        self.assertEqual(self.shell.choose("Remover widget"),
                         ["Pequeno", "Médio", "Adicionar widgets…"])
        wait_until(lambda: self.host.calls_of("Remove") == [("A",)], "removed")

    def test_disabled_it_withdraws_its_monitors(self):
        wait_until(lambda: self.host.calls_of("SetMonitors"), "the monitors")
        self.shell.set_enabled(False)
        wait_until(lambda: self.host.calls_of("SetMonitors")[-1] == ([],), "no monitors")


if __name__ == "__main__":
    unittest.main()
