"""The gallery window (`widgetd gallery`) under Xvfb and openbox, seen the way a screen reader
sees it: through the accessibility bus (AT-SPI), where its search field is typed into and its
buttons are pressed by name. The host is the real one, on test_widgetd's private bus."""

import json
import os
import re
import struct
import subprocess
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from test_desktop import MISSING, DesktopTest, XServer, eventually  # noqa: E402
from test_widgetd import FAST, INDEX, WIDGETD, Session, wait_until  # noqa: E402

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

# Runs in the system's Python with its GObject bindings: prints the gallery window's controls
# that are on screen, after doing what its arguments ask ("search TEXT", "press NAME").
PROBE = """
import json, sys
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi

def walk(node):
    yield node
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            yield from walk(child)

def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)

action, argument = sys.argv[1], sys.argv[2]
found = {"buttons": [], "labels": [], "windows": [], "previews": {}}
for node in walk(Atspi.get_desktop(0)):
    role = node.get_role_name()
    name = node.get_name() or ""
    if role == "frame":
        found["windows"].append(name)
    if not showing(node):
        continue
    if role in ("push button", "toggle button", "radio button"):
        found["buttons"].append(name)
        if action == "press" and name == argument:
            node.get_action_iface().do_action(0)
    if role in ("image", "icon") and name.startswith("Prévia de "):
        extents = node.get_extents(Atspi.CoordType.SCREEN)
        found["previews"][name] = [extents.width, extents.height]
    if role == "label":
        found["labels"].append(node.get_text_iface().get_text(0, -1) if node.get_text_iface() else name)
    if role == "text" and name == "Buscar widgets" and action == "search":
        node.get_editable_text_iface().set_text_contents(argument)
print(json.dumps(found))
"""


@unittest.skipIf(MISSING or not os.path.exists(LAUNCHER),
                 f"missing {', '.join(MISSING) or LAUNCHER}")
class Gallery(unittest.TestCase):
    def setUp(self):
        self.x = XServer(self)
        self.session = Session(self)
        self.session.environment.update(self.x.environment)
        # The accessibility bus, for this session only; it reads its settings from the system.
        self.probe_environment = {**os.environ, **self.session.environment,
                                  "XDG_DATA_DIRS": "/usr/share"}
        del self.probe_environment["NO_AT_BRIDGE"]
        launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"],
                                    env=self.probe_environment, stderr=subprocess.DEVNULL)
        self.addCleanup(XServer.stop, launcher)
        del self.session.environment["NO_AT_BRIDGE"]
        self.session.start(options=FAST)

    def probe(self, action="list", argument=""):
        result = subprocess.run(["/usr/bin/python3", "-c", PROBE, action, argument],
                                env=self.probe_environment, capture_output=True, text=True,
                                timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    def offered(self):
        """The names of the kinds the host's gallery offers in some size, from the bus."""
        _, answer, _ = self.session.bus.gdbus_call(
            "app.tavrinel.WidgetHost1", "/app/tavrinel/WidgetHost1",
            "app.tavrinel.WidgetHost1.GetGallery")
        names = []
        for entry in re.findall(r"\{[^{}]*\}", answer):
            name = re.search(r"'name': <'([^']*)'>", entry).group(1)
            if "'families': <@as []>" not in entry:
                names.append(name)
        return names

    def test_lists_every_kind_narrows_by_search_and_adds_by_name(self):
        log = open(self.session.home / "gallery.log", "w")
        self.addCleanup(log.close)
        # A desktop session's data folders: GTK finds its icons' image format through them.
        self.session.environment["XDG_DATA_DIRS"] = "/usr/share"
        gallery = subprocess.Popen([WIDGETD, "gallery"], env=self.session.environment,
                                   stdout=log, stderr=log)
        self.addCleanup(XServer.stop, gallery)
        names = self.offered()
        # The display names as the extension gives them: the plugin's icon, then its name.
        self.assertEqual(sorted(names), ["C Clima", "N Notas"])

        def listed():
            found = self.probe()
            self.assertIn("Widgets", found["windows"])
            adds = sorted(b for b in found["buttons"] if b.startswith("Adicionar "))
            self.assertEqual(adds, sorted("Adicionar " + name for name in names))
            return found
        try:
            found = eventually(listed, "a card per kind on the accessibility bus")
        except AssertionError:
            print("the gallery's log:", (self.session.home / "gallery.log").read_text(),
                  file=sys.stderr)
            raise
        # Clima is offered medium and large only: its picker has exactly those.
        self.assertIn("C Clima médio", found["buttons"])
        self.assertIn("C Clima grande", found["buttons"])
        self.assertNotIn("C Clima pequeno", found["buttons"])
        self.x.run("import", "-window", "root", str(Path(os.environ.get(
            "GALLERY_SHOTS", self.session.home)) / "gallery-window.png"))

        # Each preview at the widget's real size, once the host has drawn it.
        def previews():
            shown = self.probe()["previews"]
            self.assertEqual(shown.get("Prévia de C Clima médio"), [364, 170], shown)
            self.assertEqual(shown.get("Prévia de N Notas pequeno"), [170, 170], shown)
        eventually(previews, "the previews at their real size", seconds=60)

        # A plugin renamed and the gallery invalidated, as the control library's refresh does:
        # the window reads the gallery again.
        index = json.loads(json.dumps(INDEX))
        index["plugins"][0]["name"] = "Lembretes"
        (self.session.container / "widgets" / "index.json").write_text(json.dumps(index))
        self.session.bus.gdbus_call(
            "app.tavrinel.WidgetHost1", "/app/tavrinel/WidgetHost1",
            "app.tavrinel.WidgetHost1.InvalidateConfigurationRecommendations")

        def renamed():
            self.assertIn("Adicionar N Lembretes", self.probe()["buttons"])
        eventually(renamed, "the renamed kind in the gallery")

        # Accents and case do not matter.
        self.probe("search", "lêmbretes")

        def narrowed():
            adds = [b for b in self.probe()["buttons"] if b.startswith("Adicionar ")]
            self.assertEqual(adds, ["Adicionar N Lembretes"])
        eventually(narrowed, "the search narrowing to one kind")

        self.probe("press", "N Lembretes médio")
        self.probe("press", "Adicionar N Lembretes")
        placed = wait_until(lambda: self.session.list(), "the placed widget")
        self.assertEqual([(w["kind"], w["family"]) for w in placed], [("tavrinel.slot.1", "medium")])

        def told():
            self.assertIn("N Lembretes (médio) foi adicionado à mesa.", self.probe()["labels"])
        eventually(told, "the gallery saying so")

        # A second start shows the open window instead of a new one.
        again = subprocess.run([WIDGETD, "gallery"], env=self.session.environment,
                               capture_output=True, timeout=30)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual(self.probe()["windows"].count("Widgets"), 1)
        self.assertIsNone(gallery.poll())

    def test_follows_the_desktops_dark_preference(self):
        def window_background(dark):
            environment = {**self.session.environment, "XDG_DATA_DIRS": "/usr/share",
                           "GSETTINGS_BACKEND": "keyfile"}
            settings = self.session.config / "glib-2.0" / "settings"
            settings.mkdir(parents=True, exist_ok=True)
            scheme = "prefer-dark" if dark else "default"
            (settings / "keyfile").write_text(
                f"[org/gnome/desktop/interface]\ncolor-scheme='{scheme}'\n")
            gallery = subprocess.Popen([WIDGETD, "gallery"], env=environment,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.addCleanup(XServer.stop, gallery)

            def shown():
                found = self.x.run("xdotool", "search", "--onlyvisible", "--class",
                                   "app.tavrinel.WidgetGallery", check=False).split()
                self.assertTrue(found)
                return found[0]
            window = eventually(shown, "the gallery's window")
            x, y, width, height = self.x.geometry(window)
            # The header bar, left of its title, once the theme is applied.
            def brightness():
                value = sum(self.x.screenshot().pixel(x + 40, y + 10)) / 3
                self.assertTrue(value < 90 if dark else value > 200, value)
                return value
            value = eventually(brightness, "the window in the desktop's appearance")
            XServer.stop(gallery)
            return value

        self.assertLess(window_background(dark=True), 90)
        self.assertGreater(window_background(dark=False), 200)

    def test_without_a_display_it_says_so(self):
        environment = {k: v for k, v in self.session.environment.items() if k != "DISPLAY"}
        result = subprocess.run([WIDGETD, "gallery"], env=environment, capture_output=True,
                                text=True, timeout=30)
        self.assertEqual(result.returncode, 1)
        self.assertIn("sem tela para mostrar a galeria", result.stderr)


class GalleryOnTheBus(unittest.TestCase):
    """What the gallery window asks of the host, asked directly."""

    def test_previews_only_of_what_is_offered(self):
        import gi
        gi.require_version("Gio", "2.0")
        from gi.repository import Gio, GLib
        session = Session(self)
        session.start(options=FAST)
        bus = Gio.DBusConnection.new_for_address_sync(
            session.bus.address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self.addCleanup(bus.close_sync, None)

        def call(method, arguments=None):
            return bus.call_sync("app.tavrinel.WidgetHost1", "/app/tavrinel/WidgetHost1",
                                 "app.tavrinel.WidgetHost1", method, arguments, None,
                                 Gio.DBusCallFlags.NONE, 60000, None).unpack()[0]

        kinds = {kind["kind"]: kind for kind in call("GetGallery")}
        self.assertEqual(kinds["tavrinel.slot.2"]["name"], "C Clima")
        self.assertEqual(kinds["tavrinel.slot.2"]["families"], ["medium", "large"])
        png = bytes(call("GetGallerySnapshot", GLib.Variant("(ss)", ("tavrinel.slot.2", "medium"))))
        self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
        # Two pixels per point: the medium widget's 364 by 170 points.
        self.assertEqual(struct.unpack(">II", png[16:24]), (728, 340))
        for kind, family in [("tavrinel.slot.2", "small"), ("tavrinel.slot.9", "small"),
                             ("tavrinel.slot.2", "--output=/tmp/x")]:
            with self.subTest(kind=kind, family=family):
                with self.assertRaises(GLib.Error) as refused:
                    call("GetGallerySnapshot", GLib.Variant("(ss)", (kind, family)))
                self.assertIn("UnsupportedFamily", refused.exception.message)


@unittest.skipIf(MISSING, f"missing {', '.join(MISSING)}")
class FromTheDesktop(DesktopTest):
    def test_a_widgets_menu_opens_the_gallery(self):
        # A desktop session's data folders, which the gallery started from the menu inherits.
        self.start(environment={"XDG_DATA_DIRS": "/usr/share"})
        widget = self.session.place("tavrinel.slot.1", "small")
        window, _ = self.shown(widget)
        x, y, width, height = self.x.geometry(window)
        # The item just above the last one, "Remover widget".
        self.x.click(x + width // 2, y + height // 2, button=3)
        time.sleep(0.3)
        self.x.run("xdotool", "key", "--delay", "100", "Up", "Up", "Return")
        wait_until(lambda: self.x.run("xdotool", "search", "--class", "app.tavrinel.WidgetGallery",
                                      check=False).strip(), "the gallery's window")
        self.assertEqual([w["id"] for w in self.session.list()], [widget])


if __name__ == "__main__":
    unittest.main()
