"""widgetd's desktop front end inside a headless KWin (Wayland, virtual output), where the
widgets lie on the compositor's bottom layer (layer-shell). One KWin serves a whole suite. Looks
at the screen the way a user would: screenshots through KWin's screenshot service, the pointer
through its fake-input protocol (FAKE_INPUT, a small client of ours).

Uses test_widgetd's session; KWIN_REQUIRED=1 turns a missing kwin_wayland into a failure instead
of a skip."""

import json
import os
import shutil
import subprocess
import threading
import unittest

from gi.repository import Gio, GLib
from test_desktop import Image, RecordingSession, eventually
from test_widgetd import FAST, wait_until

SIZE = (1280, 800)  # the output, in the compositor's logical pixels
SOCKET = "wayland-tavrinel-test"
BTN_LEFT, BTN_RIGHT = 272, 273
FAKE_INPUT = os.environ.get("FAKE_INPUT", "")
MISSING = [tool for tool in ("kwin_wayland", "wayland-info") if not shutil.which(tool)]
if not FAKE_INPUT:
    MISSING.append("kwin_fake_input (built with wayland-scanner and plasma-wayland-protocols)")


class SuiteScope:
    """What Session needs of a test, for a session that lasts a whole suite."""

    def __init__(self, suite):
        self.addCleanup = suite.addClassCleanup


class KWin:
    """A headless KWin on the session's bus, and a pointer driven inside it."""

    def __init__(self, scope, session, scale=1):
        self.scale = scale
        folder = session.home / "kwin"
        folder.mkdir()
        self.runtime = session.home / "runtime"
        self.runtime.mkdir(mode=0o700)
        # The installed program carries file capabilities a container may refuse; a copy has
        # none.
        program = folder / "kwin_wayland"
        shutil.copy("/usr/bin/kwin_wayland", program)
        self.environment = {
            **session.environment, "XDG_RUNTIME_DIR": str(self.runtime),
            "XDG_DATA_DIRS": "/usr/share", "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS": "1",
            "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1"}
        self.log_path = folder / "kwin.log"
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(
                [str(program), "--virtual", "--width", str(SIZE[0]), "--height", str(SIZE[1]),
                 "--scale", str(scale), "--socket", SOCKET],
                env=self.environment, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        scope.addCleanup(self.stop)
        self.client_environment = {"WAYLAND_DISPLAY": SOCKET, "XDG_RUNTIME_DIR": str(self.runtime)}
        wait_until(self.answering, "KWin taking clients")
        session.bus.wait_for_owner("org.kde.KWin")
        self.bus = Gio.DBusConnection.new_for_address_sync(
            session.bus.address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        scope.addCleanup(self.bus.close_sync, None)
        self.pointer = subprocess.Popen([FAKE_INPUT], env={**os.environ, **self.client_environment},
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        scope.addCleanup(self.stop_pointer)
        # The pointer's first motion brings KWin's fake device into its seat; test clicks come
        # after.
        self.command("move 1 1")

    def answering(self):
        if self.process.poll() is not None:
            raise AssertionError("kwin_wayland ended:\n" + self.log_path.read_text())
        return subprocess.run(["wayland-info"], env={**os.environ, **self.client_environment},
                              capture_output=True, timeout=20).returncode == 0

    def stop(self):
        # It ends with the signal's status, not 0.
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(20)

    def stop_pointer(self):
        self.pointer.stdin.close()
        self.pointer.wait(20)

    def command(self, line):
        self.pointer.stdin.write(line + "\n")
        self.pointer.stdin.flush()
        answer = self.pointer.stdout.readline().strip()
        if answer != "ok":
            raise AssertionError(f"fake input: {line}: {answer!r}")

    def click(self, x, y, button=BTN_LEFT):
        # Onto the point, and once more within it, as a hand does: the widget has then seen
        # the pointer come in before the press.
        self.command(f"move {x - 1} {y}")
        self.command(f"move {x} {y}")
        self.command(f"press {button}")
        self.command(f"release {button}")

    def drag(self, start, end, button=BTN_RIGHT):
        self.command(f"move {start[0]} {start[1]}")
        self.command(f"press {button}")
        for step in range(1, 6):
            self.command(f"move {start[0] + (end[0] - start[0]) * step / 5} "
                         f"{start[1] + (end[1] - start[1]) * step / 5}")
        self.command(f"release {button}")

    def screenshot(self):
        """The whole output in device pixels."""
        read, write = os.pipe()
        chunks = []
        reader = threading.Thread(target=lambda: chunks.extend(iter(
            lambda: os.read(read, 1 << 16), b"")))
        reader.start()
        descriptors = Gio.UnixFDList.new()
        index = descriptors.append(write)
        os.close(write)
        try:
            reply, _ = self.bus.call_with_unix_fd_list_sync(
                "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
                "CaptureScreen", GLib.Variant("(sa{sv}h)", (
                    "Virtual-0", {"native-resolution": GLib.Variant("b", True)}, index)),
                GLib.VariantType("(a{sv})"), Gio.DBusCallFlags.NONE, 30000, descriptors, None)
        finally:
            # The list keeps a copy of the write end: the read ends only once it is closed.
            for descriptor in descriptors.steal_fds():
                os.close(descriptor)
        reader.join(30)
        os.close(read)
        found = reply.unpack()[0]
        width, height, stride = found["width"], found["height"], found["stride"]
        data = b"".join(chunks)
        # Rows of 32-bit pixels, blue first in memory.
        packed = b"".join(data[row * stride:row * stride + width * 4] for row in range(height))
        rgb = bytearray(width * height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = packed[2::4], packed[1::4], packed[0::4]
        return Image(width, height, bytes(rgb))


def start_desktop_front(session, kwin):
    """The desktop front end on KWin's display. Every test starts it here and nowhere else."""
    session.environment.update(kwin.client_environment, GDK_BACKEND="wayland", NO_AT_BRIDGE="1")
    session.start(options=[*FAST, "--desktop"])


class KWinTest(unittest.TestCase):
    scale = 1

    @classmethod
    def setUpClass(cls):
        if MISSING and os.environ.get("KWIN_REQUIRED") != "1":
            raise unittest.SkipTest(f"missing here: {', '.join(MISSING)}; scripts/bootstrap "
                                    "installs them")
        scope = SuiteScope(cls)
        cls.session = RecordingSession(scope)
        cls.kwin = KWin(scope, cls.session, cls.scale)
        start_desktop_front(cls.session, cls.kwin)

    def setUp(self):
        for widget in self.session.list():
            self.session.run("remove", widget["id"])
        received = self.session.received
        if received.exists():
            received.unlink()

    def where(self, widget_id):
        """Where the host keeps the widget, in the output's device pixels, once it does."""
        def stored():
            if not self.session.placements.exists():
                return None
            for widget in json.loads(self.session.placements.read_text())["widgets"]:
                if widget["id"] == widget_id and "position" in widget:
                    return widget["position"]
            return None
        position = wait_until(stored, f"the place of {widget_id}")
        return (round(position["x"] * SIZE[0]) * self.scale,
                round(position["y"] * SIZE[1]) * self.scale)

    def assert_shown(self, widget_id):
        """The widget's picture at the output's scale, pixel for pixel, where the host keeps it
        (the corners, transparent, left out); its box in device pixels."""
        path = self.session.picture(widget_id, self.scale)
        wait_until(path.exists, "the picture")

        def shown():
            picture = Image.of_png(path)
            x, y = self.where(widget_id)
            differences = self.kwin.screenshot().differences(
                picture, x, y, skip_corner=36 * self.scale)
            self.assertEqual(differences, 0, f"{widget_id} at {x},{y}")
            return x, y, picture.width, picture.height
        return eventually(shown, f"{widget_id} on the screen")

    def assert_desktop(self, box):
        x, y, width, height = box
        screen = self.kwin.screenshot()
        desktop = screen.pixel(2, screen.height - 3)
        self.assertEqual(screen.pixel(x + width // 2, y + height // 2), desktop)


class Desktop(KWinTest):
    def test_widgets_on_the_bottom_layer_come_go_and_repaint_without_a_restart(self):
        self.assertIn("Wayland, camada de fundo", self.session.log())
        first = self.session.place("tavrinel.slot.1", "small")
        second = self.session.place("tavrinel.slot.2", "medium")
        boxes = [self.assert_shown(first), self.assert_shown(second)]
        self.session.run("remove", second)
        eventually(lambda: self.assert_desktop(boxes[1]), "the removed widget gone")

        x, y, width, height = boxes[0]
        old = Image.of_png(self.session.picture(first, 1))
        content = self.session.container / "widgets" / "notas.json"
        changed = json.loads(content.read_text())
        changed["title"] = "Outra lista bem diferente"
        content.write_text(json.dumps(changed))
        self.session.run("reload")
        eventually(lambda: self.assertGreater(
            self.kwin.screenshot().differences(old, x, y, skip_corner=36), 100), "new pixels")
        self.assert_shown(first)

    def test_clicks_reach_the_links_and_a_drag_moves_the_widget(self):
        widget = self.session.place("tavrinel.slot.1", "small")
        x, y, width, height = self.assert_shown(widget)
        buttons = {link["url"]: link["frame"] for link in self.session.links(widget)["links"]}
        bx, by, bw, bh = buttons["tavrinel://widget/notas/abrir"]
        expected = []
        for point, url in [((bx + bw / 2, by + bh / 2), "tavrinel://widget/notas/abrir"),
                           ((width / 2, 30), "tavrinel://widget/notas")]:
            self.kwin.click(x + point[0], y + point[1])
            expected.append(url)
            wait_until(lambda: self.session.received_links() == expected, f"links {expected}")

        start = (x + width // 2, y + height // 2)
        self.kwin.drag(start, (start[0] - 300, start[1] + 200))
        moved = wait_until(lambda: (lambda place: place != (x, y) and place)(
            self.where(widget)), "the new place stored")
        self.assertLess(abs(moved[0] - (x - 300)) + abs(moved[1] - (y + 200)), 16)
        self.assert_shown(widget)
        self.assertEqual(self.session.received_links(), expected)  # a drag is no click


class Scale(KWinTest):
    scale = 2

    def test_an_output_of_scale_2_shows_the_picture_drawn_at_2(self):
        widget = self.session.place("tavrinel.slot.1", "small")
        x, y, width, height = self.assert_shown(widget)
        self.assertEqual((width, height), (340, 340))
        self.kwin.click((x + width / 2) / 2, y / 2 + 30)
        wait_until(lambda: self.session.received_links() == ["tavrinel://widget/notas"],
                   "the widget's link")


if __name__ == "__main__":
    unittest.main()
