"""widgetd's desktop front end under a real X server (Xvfb), with openbox as the window manager
and, where a test asks for it, xcompmgr as the compositor. Looks at the screen the way a user
would: window hints through xprop, pixels through ImageMagick's import, clicks through xdotool.

Uses test_widgetd's session (private bus, XDG folders, the bundle's extension); XVFB_REQUIRED=1
turns a missing X server into a failure instead of a skip."""

import ctypes
import ctypes.util
import http.client
import json
import os
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from test_widgetd import (EXTENSION, FAST, WAIT_SECONDS, WIDGETD,  # noqa: E402
                           FrontEndClient, Session, wait_until)

SCREEN = (1024, 768)
ROOT = (46, 139, 87)  # the desktop's colour, to be seen through the widgets' corners
TOOLS = ["Xvfb", "openbox", "xdotool", "xprop", "import", "convert", "xsetroot"]
MISSING = [tool for tool in TOOLS + ["xcompmgr"] if not shutil.which(tool)]


def eventually(check, what, seconds=20):
    """The value of `check` once it stops failing its assertions."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            return check()
        except AssertionError:
            if time.monotonic() > deadline:
                print(f"still failing after {seconds} s: {what}", file=sys.stderr)
                raise
            time.sleep(0.1)


class XServer:
    def __init__(self, test, compositor=False, window_manager=True, screens=(SCREEN,)):
        """Several `screens` side by side make one desktop of several monitors (Xinerama)."""
        self.test = test
        self.screens = list(screens)
        self.size = (sum(width for width, _ in screens), max(height for _, height in screens))
        arguments = []
        for number, (width, height) in enumerate(screens):
            arguments += ["-screen", str(number), f"{width}x{height}x24"]
        if len(screens) > 1:
            arguments.append("+xinerama")
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), *arguments, "-nolisten", "tcp"],
            pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise AssertionError("Xvfb did not start")
        self.display = f":{number}"
        test.addCleanup(self.stop, self.server)
        if window_manager:
            self.start_window_manager()
        # The root is painted only once a window manager runs. xcompmgr ignores this colour and
        # paints the desktop grey: tests compare the corners with the desktop they see.
        self.run("xsetroot", "-solid", "#%02x%02x%02x" % ROOT)
        if compositor:
            self.spawn(["xcompmgr"])
            wait_until(self.composited, "xcompmgr")

    def start_window_manager(self):
        # On a busy machine openbox now and then ends at once, saying nothing: it is tried again.
        for attempt in range(5):
            manager = self.spawn(["openbox", "--sm-disable"], stderr=subprocess.PIPE)
            try:
                wait_until(lambda: "_NET_SUPPORTING_WM_CHECK" in self.run("xprop", "-root")
                           or manager.poll() is not None, "openbox")
            except AssertionError:
                continue
            if manager.poll() is None:
                manager.stderr.close()
                return
            print(f"openbox ended ({manager.returncode}):",
                  manager.stderr.read().decode(errors="replace"), file=sys.stderr)
        raise AssertionError("openbox did not start")

    def composited(self):
        # A compositing manager owns the _NET_WM_CM_S0 selection (what GTK asks, too).
        return self.selection_owned("_NET_WM_CM_S0")

    def selection_owned(self, name):
        """Whether a client owns the X selection `name`: how a compositing manager or a
        settings daemon tells that it is ready. No command-line tool here asks it, so Xlib."""
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XGetSelectionOwner.restype = ctypes.c_ulong
        x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = x11.XOpenDisplay(self.display.encode())
        if not display:
            raise AssertionError(f"cannot open display {self.display}")
        try:
            return x11.XGetSelectionOwner(display, x11.XInternAtom(display, name.encode(), 0)) != 0
        finally:
            x11.XCloseDisplay(display)

    @property
    def environment(self):
        # No accessibility bus unless a test starts one.
        return {"DISPLAY": self.display, "GDK_BACKEND": "x11", "NO_AT_BRIDGE": "1"}

    def spawn(self, arguments, stderr=subprocess.DEVNULL):
        process = subprocess.Popen(arguments, env={**os.environ, **self.environment},
                                   stdout=subprocess.DEVNULL, stderr=stderr)
        self.test.addCleanup(self.stop, process)
        return process

    @staticmethod
    def stop(process):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                # A loaded machine can keep openbox from ending in time; it must end all the same.
                process.kill()
                process.wait(10)

    def run(self, *arguments, check=True):
        result = subprocess.run(arguments, env={**os.environ, **self.environment},
                                capture_output=True, timeout=20)
        if check and result.returncode != 0:
            raise AssertionError(f"{arguments}: {result.stderr.decode()}")
        return result.stdout.decode(errors="replace")

    def screenshot(self):
        raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"],
                             env={**os.environ, **self.environment}, capture_output=True,
                             check=True, timeout=20).stdout
        return Image(self.size[0], self.size[1], raw)

    def window(self, widget_id):
        role = f'WM_WINDOW_ROLE(STRING) = "widget-{widget_id}"'
        for window in self.run("xdotool", "search", "--onlyvisible", "--classname", "widgetd",
                               check=False).split():
            if role in self.run("xprop", "-id", window, "WM_WINDOW_ROLE", check=False):
                return window
        return None

    def geometry(self, window):
        values = dict(line.split("=", 1) for line in
                      self.run("xdotool", "getwindowgeometry", "--shell", window).split())
        return (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))

    def click(self, x, y, button=1):
        self.run("xdotool", "mousemove", "--sync", str(x), str(y), "click", str(button))

    def visible_windows(self):
        return set(self.run("xdotool", "search", "--onlyvisible", "--name", "", check=False)
                   .split())

    def open_menu(self, x, y):
        """A secondary click at (x, y), once the menu it opens is on the screen."""
        before = self.visible_windows()
        self.click(x, y, button=3)
        wait_until(lambda: self.visible_windows() - before, "the context menu")

    def drag(self, start, end, button=3):
        self.run("xdotool", "mousemove", "--sync", str(start[0]), str(start[1]),
                 "mousedown", str(button))
        for step in range(1, 6):
            x = start[0] + (end[0] - start[0]) * step // 5
            y = start[1] + (end[1] - start[1]) * step // 5
            self.run("xdotool", "mousemove", "--sync", str(x), str(y))
        self.run("xdotool", "mouseup", str(button))


class Image:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @classmethod
    def of_png(cls, path):
        size = subprocess.run(["identify", "-format", "%w %h", str(path)], capture_output=True,
                              text=True, check=True).stdout.split()
        # Flattened on the desktop's colour, as a window without transparency shows it.
        rgb = subprocess.run(["convert", str(path), "-background", "#%02x%02x%02x" % ROOT,
                              "-flatten", "-depth", "8", "rgb:-"],
                             capture_output=True, check=True).stdout
        return cls(int(size[0]), int(size[1]), rgb)

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.rgb[at:at + 3])

    def differences(self, other, left, top, skip_corner):
        """How many pixels of `other` differ from this image's pixels at (left, top) by more
        than a rounding step, outside squares of `skip_corner` at its corners."""
        count = 0
        for y in range(other.height):
            for x in range(other.width):
                near_x = x < skip_corner or x >= other.width - skip_corner
                near_y = y < skip_corner or y >= other.height - skip_corner
                if near_x and near_y:
                    continue
                a = self.pixel(left + x, top + y)
                b = other.pixel(x, y)
                if max(abs(p - q) for p, q in zip(a, b)) > 2:
                    count += 1
        return count


@unittest.skipIf(MISSING and os.environ.get("XVFB_REQUIRED") != "1",
                 f"no X server tools here ({', '.join(MISSING)}); scripts/bootstrap installs them")
class DesktopTest(unittest.TestCase):
    def start(self, compositor=False, options=(), environment=None, session=None,
              screens=(SCREEN,)):
        self.x = XServer(self, compositor=compositor, screens=screens)
        self.session = session or Session(self)
        self.session.environment.update(self.x.environment)
        self.session.environment.update(environment or {})
        with front_end_ready(self.session):
            self.session.start(options=[*FAST, "--desktop", *options])
        return self.session

    def boxes(self, widgets):
        """The windows' geometries once every one of `widgets` shows."""
        windows = wait_until(lambda: all(self.x.window(w) for w in widgets)
                             and [self.x.window(w) for w in widgets], f"{len(widgets)} windows")
        return [self.x.geometry(window) for window in windows]

    def assert_apart_and_on_screen(self, boxes, screens=None):
        screens = screens or [(0, 0, *self.x.size)]
        for index, (x, y, width, height) in enumerate(boxes):
            self.assertTrue(any(sx <= x and sy <= y and x + width <= sx + sw
                                and y + height <= sy + sh for sx, sy, sw, sh in screens),
                            f"window {index} at {(x, y, width, height)} leaves its screen")
            for other in boxes[index + 1:]:
                self.assertFalse(overlap((x, y, width, height), other),
                                 f"{(x, y, width, height)} overlaps {other}")

    def shown(self, widget_id, scale=1):
        """The widget's window once its picture at the monitor's scale is drawn, and that
        picture's link map."""
        def ready():
            window = self.x.window(widget_id)
            return window and self.session.picture(widget_id, scale).exists() and window
        window = wait_until(ready, f"the window of {widget_id}")
        return window, self.session.links(widget_id)

    def assert_shows_picture(self, widget_id, screenshot=None, scale=1):
        window, links = self.shown(widget_id, scale)
        x, y, width, height = self.x.geometry(window)
        picture = Image.of_png(self.session.picture(widget_id, scale))
        self.assertEqual((picture.width, picture.height), (width, height))
        screen = screenshot or self.x.screenshot()
        # The picture pixel for pixel, and the desktop through every corner; the rounded
        # edge itself (1.53 radii of 22 points from each corner) is cut without antialiasing
        # where nothing composites.
        scale = width / links["size"][0]
        differences = screen.differences(picture, x, y, skip_corner=int(36 * scale))
        if differences and os.environ.get("DESKTOP_TEST_SHOTS"):
            shots = Path(os.environ["DESKTOP_TEST_SHOTS"])
            subprocess.run(["convert", "-size", f"{screen.width}x{screen.height}", "-depth", "8",
                            "rgb:-", str(shots / f"{widget_id}-screen.png")], input=screen.rgb)
            shutil.copy(self.session.picture(widget_id, scale), shots / f"{widget_id}-picture.png")
        self.assertEqual(differences, 0)
        desktop = screen.pixel(2, SCREEN[1] - 3)
        for corner in [(x + 1, y + 1), (x + width - 2, y + 1), (x + 1, y + height - 2),
                       (x + width - 2, y + height - 2)]:
            self.assertEqual(screen.pixel(*corner), desktop, f"corner {corner}")
        return x, y, width, height


class Windows(DesktopTest):
    def test_hints_picture_and_corners_with_and_without_a_compositor(self):
        for compositor in (False, True):
            with self.subTest(compositor=compositor):
                self.start(compositor=compositor)
                self.assertIn("com compositor" if compositor else "sem compositor",
                              self.session.log())
                if not compositor:
                    self.assertEqual(self.x.screenshot().pixel(2, SCREEN[1] - 3), ROOT)
                small = self.session.place("tavrinel.slot.1", "small")
                # Once the first is shown: a window takes the first free place when its picture
                # comes, and on a busy machine the second's might come first.
                self.shown(small)
                medium = self.session.place("tavrinel.slot.2", "medium")
                boxes = []
                for widget in (small, medium):
                    window, _ = self.shown(widget)
                    hints = self.x.run("xprop", "-id", window)
                    self.assertIn("_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DESKTOP", hints)
                    self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", hints)
                    self.assertIn("_NET_WM_STATE_SKIP_PAGER", hints)
                    self.assertIn("_NET_WM_DESKTOP(CARDINAL) = 4294967295", hints)
                    self.assertIn("Client accepts input or input focus: False", hints)
                    self.assertIn("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0", hints)
                    boxes.append(eventually(lambda: self.assert_shows_picture(widget),
                                            "the picture on screen"))
                # Laid out from the top-right corner, apart from each other.
                (x1, y1, w1, h1), (x2, y2, w2, h2) = boxes
                self.assertEqual(x1 + w1, SCREEN[0] - 24)
                self.assertEqual(y1, 24)
                self.assertTrue(x1 >= x2 + w2 or x2 >= x1 + w1 or y1 >= y2 + h2 or y2 >= y1 + h1)
                self.doCleanups()

    def test_a_compositor_starting_later_gives_the_windows_transparency(self):
        self.start()
        widget = self.session.place("tavrinel.slot.1", "small")

        def depth():
            window = self.x.window(widget)
            self.assertIsNotNone(window)
            return self.x.run("xwininfo", "-id", window).split("Depth:")[1].split()[0]
        self.assertEqual(eventually(depth, "the window"), "24")
        self.x.spawn(["xcompmgr"])
        wait_until(self.x.composited, "xcompmgr")
        eventually(lambda: self.assertEqual(depth(), "32"), "a window with an alpha channel")
        eventually(lambda: self.assert_shows_picture(widget), "the picture on screen")

    def test_a_normal_window_kept_below_on_request(self):
        self.start(options=["--desktop-layer", "below"])
        window, _ = self.shown(self.session.place("tavrinel.slot.1", "small"))
        hints = self.x.run("xprop", "-id", window)
        self.assertIn("_NET_WM_WINDOW_TYPE_NORMAL", hints)
        self.assertIn("_NET_WM_STATE_BELOW", hints)
        self.assertIn("_NET_WM_DESKTOP(CARDINAL) = 4294967295", hints)

    def test_drawn_at_the_monitors_scale(self):
        self.start(environment={"GDK_SCALE": "2"})
        widget = self.session.place("tavrinel.slot.1", "small")
        window, links = self.shown(widget, scale=2)
        self.assertEqual(links["size"], [170, 170])
        x, y, width, height = eventually(lambda: self.assert_shows_picture(widget, scale=2),
                                         "the picture on screen")
        self.assertEqual((width, height), (340, 340))


class Scales(DesktopTest):
    """Pictures at the scales of the windows' monitors, and of the page beside them."""

    @unittest.skipUnless(shutil.which("xsettingsd"),
                         "no xsettingsd here; scripts/bootstrap installs it")
    def test_a_window_shows_its_monitors_scale_pixel_for_pixel_as_it_changes(self):
        self.x = XServer(self)
        settings = Path(tempfile.mkdtemp(prefix="widgetd-xsettings-"))
        self.addCleanup(shutil.rmtree, settings, ignore_errors=True)
        (settings / "xsettingsd").write_text("Gdk/WindowScalingFactor 1\n")
        manager = self.x.spawn(["xsettingsd", "-c", str(settings / "xsettingsd")])
        wait_until(lambda: self.x.selection_owned("_XSETTINGS_S0"), "xsettingsd")
        self.session = Session(self)
        self.session.environment.update(self.x.environment)
        with front_end_ready(self.session):
            self.session.start(options=[*FAST, "--desktop"])
        widget = self.session.place("tavrinel.slot.1", "small")
        box = eventually(lambda: self.assert_shows_picture(widget, scale=1), "the picture")
        self.assertEqual(box[2:], (170, 170))
        self.session.settle()
        self.assertFalse(self.session.picture(widget, 2).exists(), "a scale nobody wants")

        (settings / "xsettingsd").write_text("Gdk/WindowScalingFactor 2\n")
        manager.send_signal(signal.SIGHUP)
        x, y, width, height = eventually(lambda: self.assert_shows_picture(widget, scale=2),
                                         "the picture drawn at the new scale")
        self.assertEqual((width, height), (340, 340))
        # Placed again from its stored place on the monitor, now twice as large in pixels:
        # wholly on the screen, at its right edge.
        self.assertEqual(x + width, SCREEN[0])
        self.assertTrue(0 <= y and y + height <= SCREEN[1])
        self.assertIn(f"widget {widget} num monitor de escala 2", self.session.log())

    def test_the_page_beside_windows_of_scale_1_gets_pictures_of_scale_2(self):
        self.start(options=["--http"])
        widget = self.session.place("tavrinel.slot.1", "small")
        eventually(lambda: self.assert_shows_picture(widget, scale=1), "the window's picture")
        url = urllib.parse.urlsplit(self.session.run("open").stdout.strip())

        def get(path, cookie=""):
            connection = http.client.HTTPConnection(url.hostname, url.port, timeout=20)
            try:
                connection.request("GET", path, headers={"Cookie": cookie} if cookie else {})
                response = connection.getresponse()
                return response, response.read()
            finally:
                connection.close()
        response, _ = get(f"/?{url.query}")
        cookie = response.getheader("Set-Cookie").split(";")[0]
        response, body = eventually(lambda: self.picture_of_size(get(f"/picture/{widget}",
                                                                     cookie), 340),
                                    "the page's picture at scale 2")
        self.assertEqual(body, self.session.picture(widget, 2).read_bytes())

    def picture_of_size(self, answer, size):
        response, body = answer
        self.assertEqual(response.status, 200)
        self.assertEqual(struct.unpack(">II", body[16:24]), (size, size))
        return answer


class RecordingSession(Session):
    """A session whose handler of tavrinel: links writes down every link it is given."""

    def __init__(self, test, service_dirs=()):
        super().__init__(test, service_dirs)
        applications = self.home / "data" / "applications"
        applications.mkdir(parents=True)
        self.received = self.home / "received"
        recorder = self.home / "record-link"
        recorder.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{self.received}'\n")
        recorder.chmod(0o755)
        (applications / "recorder.desktop").write_text(
            f"[Desktop Entry]\nType=Application\nName=Recorder\nExec={recorder} %u\n"
            "MimeType=x-scheme-handler/tavrinel;\n")
        self.config.mkdir(parents=True, exist_ok=True)
        (self.config / "mimeapps.list").write_text(
            "[Default Applications]\nx-scheme-handler/tavrinel=recorder.desktop\n")

    def received_links(self):
        return self.received.read_text().splitlines() if self.received.exists() else []


class Interaction(DesktopTest):
    def setUp(self):
        self.start(session=RecordingSession(self))

    def received_links(self):
        return self.session.received_links()

    def test_clicks_open_the_link_under_the_pointer_and_only_inside_the_outline(self):
        widget = self.session.place("tavrinel.slot.1", "small")
        window, links = self.shown(widget)
        x, y, width, height = eventually(lambda: self.assert_shows_picture(widget), "picture")
        buttons = {link["url"]: link["frame"] for link in links["links"]}
        bx, by, bw, bh = buttons["tavrinel://widget/notas/abrir"]
        expected = []
        for point, url in [((bx + bw / 2, by + bh / 2), "tavrinel://widget/notas/abrir"),
                           ((1, 1), None),  # outside the rounded corner: the desktop's
                           ((width / 2, 30), "tavrinel://widget/notas")]:
            self.x.click(int(x + point[0]), int(y + point[1]))
            if url:
                expected.append(url)
            wait_until(lambda: self.received_links() == expected, f"links {expected}")
        time.sleep(0.5)
        self.assertEqual(self.received_links(), expected)

    def test_the_context_menu_changes_the_size_and_removes_the_widget(self):
        widget = self.session.place("tavrinel.slot.1", "small")
        window, _ = self.shown(widget)
        x, y, width, height = eventually(lambda: self.assert_shows_picture(widget), "picture")
        # The sizes the widget is offered in come first, in order (small, medium, large).
        self.x.open_menu(x + width // 2, y + height // 2)
        self.x.run("xdotool", "key", "--delay", "100", "Down", "Down", "Return")
        resized = wait_until(lambda: self.x.geometry(window)[2:] == (364, 170)
                             and self.x.geometry(window), "the medium widget")
        # At its stored place, pushed left to stay on the screen.
        self.assertEqual(resized[:2], (SCREEN[0] - 364, y))
        saved = json.loads(self.session.placements.read_text())["widgets"]
        self.assertEqual([w["family"] for w in saved], ["medium"])
        eventually(lambda: self.assert_shows_picture(widget), "the medium picture")

        # Removal is the last item.
        self.x.open_menu(x + 30, y + height // 2)
        self.x.run("xdotool", "key", "--delay", "100", "Up", "Return")
        wait_until(lambda: self.x.window(widget) is None, "the window gone")
        self.assertEqual(self.session.list(), [])
        self.assertEqual(self.received_links(), [])  # the menu's clicks open nothing

    def test_a_reload_repaints_and_a_restart_keeps_the_moved_place(self):
        first = self.session.place("tavrinel.slot.1", "small")
        second = self.session.place("tavrinel.slot.1", "small")
        x, y, width, height = eventually(lambda: self.assert_shows_picture(first), "picture")
        before = self.x.screenshot()

        content = self.session.container / "widgets" / "notas.json"
        changed = json.loads(content.read_text())
        changed["title"] = "Outra lista bem diferente"
        content.write_text(json.dumps(changed))
        self.session.run("reload")
        wait_until(lambda: self.x.screenshot().differences(
            Image(width, height, crop(before, x, y, width, height)), x, y, skip_corner=36) > 100,
            "the new picture on screen")
        eventually(lambda: self.assert_shows_picture(first), "the new picture")

        # Dragged with the secondary button; the place is stored and comes back after a restart.
        window = self.x.window(first)
        self.x.drag((x + width // 2, y + height // 2), (x + width // 2 - 300, y + height // 2 + 200))
        def at_new_place():
            box = self.x.geometry(window)
            self.assertEqual(box[:2], (x - 300, y + 200))
            return box
        moved = eventually(at_new_place, "the widget at its new place")
        stored = wait_until(lambda: [w.get("position") for w in json.loads(
            self.session.placements.read_text())["widgets"]
            if w["id"] == first and w.get("position", {}).get("x") != x / SCREEN[0]],
            "the new position stored")
        self.assertEqual(stored[0]["monitor"], "screen")
        second_box = self.x.geometry(self.shown(second)[0])
        self.assertEqual(self.received_links(), [])  # a drag is no click

        self.session.stop()
        wait_until(lambda: not self.x.window(first), "the windows gone")
        with front_end_ready(self.session):
            self.session.start(options=[*FAST, "--desktop"])
        self.assertEqual(self.x.geometry(self.shown(first)[0]), moved)
        self.assertEqual(self.x.geometry(self.shown(second)[0]), second_box)


class FrontEnd(DesktopTest):
    """`widgetd desktop` as a graphical session starts it: a process of its own, a client of
    the host the bus starts."""

    def setUp(self):
        self.x = XServer(self)

    def open_session(self, services):
        self.session = Session(self, service_dirs=[services])
        self.session.environment.update(self.x.environment)
        # The host the bus started ends with the bus; the front end is ended by its id.
        self.addCleanup(self.end_host)

    def end_host(self):
        if self.session.bus.has_owner("app.tavrinel.WidgetHost1"):
            self.session.run("quit", check=False)

    def install(self):
        """The build tree installed into a throw-away prefix, as a user would."""
        prefix = self.session_folder() / "prefix"
        environment = {key: value for key, value in os.environ.items() if key != "DESTDIR"}
        subprocess.run([os.environ["CMAKE"], "--install", os.environ["BUILD_DIR"], "--prefix",
                        str(prefix)], env=environment, check=True, capture_output=True)
        return prefix

    def session_folder(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        return Path(folder.name)

    def autostart_command(self, entry):
        """The entry's Exec line read as a session reads it: the key file's escapes, then the
        quoted arguments."""
        values = dict(line.split("=", 1) for line in entry.read_text().splitlines()
                      if "=" in line)
        self.assertTrue(os.access(values["TryExec"], os.X_OK), values["TryExec"])
        self.assertEqual(values.get("Hidden", "false"), "false")
        return shlex.split(values["Exec"].replace("\\\\", "\\"))

    def start_front_end(self, command):
        with front_end_ready(self.session):
            front = subprocess.Popen(command, env=self.session.environment,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.addCleanup(XServer.stop, front)
        return front

    def test_the_installed_autostart_entry_shows_widgets_placed_before_and_after_it(self):
        prefix = self.install()
        self.open_session(prefix / "share/dbus-1/services")
        command = self.autostart_command(prefix / "etc/xdg/autostart"
                                         / "app.tavrinel.WidgetDesktop.desktop")
        self.assertEqual(command, [str(prefix / "lib/tavrinel/Tavrinel.app/Contents/Helpers"
                                       / "widgetd"), "desktop"])
        widgetd = str(prefix / "bin/widgetd")

        def place(kind, family):
            return subprocess.run([widgetd, "place", kind, family], env=self.session.environment,
                                  capture_output=True, text=True, check=True,
                                  timeout=WAIT_SECONDS).stdout.strip()
        # Placed before any front end: this starts the installed, headless host.
        before = place("tavrinel.slot.1", "small")
        front = self.start_front_end(command)
        self.shown(before)
        after = place("tavrinel.slot.2", "medium")
        self.shown(after)
        self.assert_apart_and_on_screen(self.boxes([before, after]))
        # One front end per session, however many are started.
        second = subprocess.run(command, env=self.session.environment, timeout=WAIT_SECONDS,
                                capture_output=True)
        self.assertEqual(second.returncode, 0)
        self.assertIn("outra área de trabalho já mostra os widgets", self.session.log())
        self.assertIsNone(front.poll())

    def test_quit_hides_the_windows_and_a_new_place_brings_them_back(self):
        self.open_session(os.environ["BUNDLE_SERVICES"])
        # No host yet: the front end starts it.
        front = self.start_front_end([WIDGETD, "desktop"])
        first = self.session.place("tavrinel.slot.1", "small")
        box = self.x.geometry(self.shown(first)[0])
        self.session.run("quit")
        wait_until(lambda: self.x.window(first) is None, "the window gone with the host")
        self.assertIsNone(front.poll(), "the front end waits for the host")
        self.assertFalse(self.session.bus.has_owner("app.tavrinel.WidgetHost1"))
        with front_end_ready(self.session):
            second = self.session.place("tavrinel.slot.2", "medium")
        self.assertEqual(self.x.geometry(self.shown(first)[0]), box)
        self.shown(second)
        self.assert_apart_and_on_screen(self.boxes([first, second]))
        # The session ends: its display goes, and the front end with it.
        XServer.stop(self.x.server)
        front.wait(WAIT_SECONDS)


BIG = (1600, 1000)


class Layout(DesktopTest):
    """No two widgets overlap, whatever happens to them."""

    def notifications(self):
        record = self.session.home / "notifications"
        server = subprocess.Popen([sys.executable, str(Path(__file__).parent
                                                       / "fake_notifications.py"), str(record)],
                                  env=self.session.environment, stdout=subprocess.PIPE, text=True)
        self.addCleanup(XServer.stop, server)
        self.assertEqual(server.stdout.readline().strip(), "ready")
        return lambda: ([json.loads(line) for line in record.read_text().splitlines()]
                        if record.exists() else [])

    def test_fourteen_medium_widgets_fit_and_the_first_that_does_not_is_refused(self):
        self.start(screens=[BIG])
        told = self.notifications()
        widgets = [self.session.place("tavrinel.slot.1", "medium") for _ in range(14)]
        self.assert_apart_and_on_screen(self.boxes(widgets))
        # Five rows of four fit; the next one is refused, said, and shown as nothing.
        widgets += [self.session.place("tavrinel.slot.1", "medium") for _ in range(6)]
        refused = self.session.run("place", "tavrinel.slot.1", "medium", check=False)
        self.assertEqual(refused.returncode, 1)
        self.assertIn("não há espaço livre na área de trabalho para um widget medium",
                      refused.stderr)
        wait_until(lambda: told(), "the notification")
        self.assertEqual(told()[0]["summary"], "Sem espaço para o widget")
        self.assertEqual(len(self.session.list()), 20)
        self.assert_apart_and_on_screen(self.boxes(widgets))

    def test_a_widget_made_large_or_dropped_on_another_gives_way(self):
        self.start(screens=[BIG])
        a, b, c = (self.session.place("tavrinel.slot.1", "small") for _ in range(3))
        before = self.boxes([a, b, c])
        self.session.bus.gdbus_call("app.tavrinel.WidgetHost1", "/app/tavrinel/WidgetHost1",
                                    "app.tavrinel.WidgetHost1.SetFamily", a, "large")
        window = self.x.window(a)
        wait_until(lambda: self.x.geometry(window)[2:] == (364, 382), "the large widget")
        after = self.boxes([a, b, c])
        self.assert_apart_and_on_screen(after)
        self.assertEqual(after[1:], before[1:], "the neighbours stay")

        # Dropped on its neighbour: it moves on to the nearest free room.
        bx, by, bw, bh = after[1]
        cx, cy, cw, ch = after[2]
        self.x.drag((cx + cw // 2, cy + ch // 2), (bx + bw // 2 + 20, by + bh // 2))
        wait_until(lambda: not overlap(self.x.geometry(self.x.window(c)), after[1]),
                   "the dropped widget moved on")
        self.assert_apart_and_on_screen(self.boxes([a, b, c]))
        self.assertEqual(self.boxes([b])[0], after[1])

    def test_a_restart_parts_widgets_stored_on_one_spot_or_off_the_screen(self):
        ids = ["A1", "B2", "C3"]
        self.session = Session(self)
        self.session.placements.parent.mkdir(parents=True)
        self.session.placements.write_text(json.dumps({"widgets": [
            {"id": ids[0], "kind": "tavrinel.slot.1", "family": "medium",
             "position": {"monitor": "screen", "x": 0.5, "y": 0.5}},
            {"id": ids[1], "kind": "tavrinel.slot.1", "family": "small",
             "position": {"monitor": "screen", "x": 0.5, "y": 0.5}},
            {"id": ids[2], "kind": "tavrinel.slot.1", "family": "small",
             "position": {"monitor": "screen", "x": 0.99, "y": 0.98}}]}))
        self.start(screens=[BIG], session=self.session)
        boxes = self.boxes(ids)
        self.assert_apart_and_on_screen(boxes)
        self.assertEqual(boxes[0][:2], (800, 500), "the first keeps its place")
        self.assertEqual(boxes[2][:2], (BIG[0] - 170, BIG[1] - 170), "wholly on the screen")
        # The places found are stored: the next start shows the same.
        stored = json.loads(self.session.placements.read_text())["widgets"]
        self.assertNotEqual(stored[1]["position"], stored[0]["position"])


class Sway:
    """A headless sway (wlroots) of the test's own; as root, run as nobody, which it requires."""

    def __init__(self, test):
        self.folder = Path(tempfile.mkdtemp(prefix="widgetd-wayland-"))
        test.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.folder.chmod(0o755)
        self.runtime = self.folder / "runtime"
        self.runtime.mkdir(mode=0o700)
        config = self.folder / "sway.conf"
        config.write_text("output * bg #%02x%02x%02x solid_color\n" % ROOT)
        config.chmod(0o644)
        self.prefix = []
        if os.getuid() == 0:
            os.chown(self.runtime, 65534, 65534)
            self.prefix = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        self.environment = {**os.environ, "XDG_RUNTIME_DIR": str(self.runtime),
                            "HOME": str(self.folder), "WLR_BACKENDS": "headless",
                            "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        compositor = subprocess.Popen([*self.prefix, "sway", "-c", str(config)],
                                      env=self.environment, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        test.addCleanup(XServer.stop, compositor)
        self.socket = wait_until(lambda: next(self.runtime.glob("wayland-[0-9]"), None), "sway")

    def message(self, *command):
        """swaymsg, through sway's own socket."""
        ipc = wait_until(lambda: next(self.runtime.glob("sway-ipc.*.sock"), None), "sway's IPC")
        result = subprocess.run([*self.prefix, "swaymsg", "-s", str(ipc), *command],
                                env=self.environment, capture_output=True, text=True, timeout=20)
        if result.returncode != 0:
            raise AssertionError(f"swaymsg {command}: {result.stdout}{result.stderr}")
        return result.stdout


@unittest.skipUnless(shutil.which("sway") and shutil.which("grim"),
                     "no Wayland compositor with layer-shell here (sway, grim)")
class Wayland(unittest.TestCase):
    def test_widgets_lie_on_the_compositors_bottom_layer(self):
        sway = Sway(self)
        socket, runtime, folder = sway.socket, sway.runtime, sway.folder
        shot = folder / "shot.png"

        def screenshot():
            return subprocess.run(["grim", str(shot)], timeout=20, capture_output=True,
                                  env={**os.environ, "WAYLAND_DISPLAY": str(socket),
                                       "XDG_RUNTIME_DIR": str(runtime)}).returncode == 0
        wait_until(screenshot, "sway taking clients")

        session = Session(self)
        own_runtime = session.home / "runtime"
        own_runtime.mkdir(mode=0o700)
        session.environment.update(WAYLAND_DISPLAY=str(socket), GDK_BACKEND="wayland",
                                   XDG_RUNTIME_DIR=str(own_runtime), NO_AT_BRIDGE="1")
        with front_end_ready(session):
            session.start(options=[*FAST, "--desktop"])
        self.assertIn("Wayland, camada de fundo", session.log())
        widget = session.place("tavrinel.slot.1", "small")
        wait_until(lambda: session.picture(widget, 1).exists(), "the picture")
        picture = Image.of_png(session.picture(widget, 1))

        def on_screen():
            self.assertTrue(screenshot())
            screen = Image.of_png(shot)
            x, y = screen.width - 24 - picture.width, 24
            self.assertEqual(screen.differences(picture, x, y, skip_corner=36), 0)
            self.assertEqual(screen.pixel(x + 1, y + 1), ROOT)
            self.assertEqual(screen.pixel(x - 1, y + 50), ROOT)
        eventually(on_screen, "the widget at the top-right corner")


@unittest.skipUnless(shutil.which("sway") and shutil.which("swaymsg"),
                     "no Wayland compositor that adds outputs headless here (sway)")
class Hotplug(unittest.TestCase):
    def test_a_widget_lent_room_returns_to_its_output_when_the_output_is_plugged(self):
        # sway 1.7 adds headless outputs at run time but keeps a disabled one's wl_output: an
        # output going away is tested against the host (test_widgetd's Front) and the layout.
        sway = Sway(self)
        session = Session(self)
        own_runtime = session.home / "runtime"
        own_runtime.mkdir(mode=0o700)
        session.environment.update(WAYLAND_DISPLAY=str(sway.socket), GDK_BACKEND="wayland",
                                   XDG_RUNTIME_DIR=str(own_runtime), NO_AT_BRIDGE="1")
        with front_end_ready(session):
            session.start(options=[*FAST, "--desktop"])
        front = FrontEndClient(self, session)
        stay = session.place("tavrinel.slot.1", "medium")
        away = session.place("tavrinel.slot.1", "small")

        def where():
            return {c["id"]: (c.get("monitor"), c.get("x"), c.get("y"))
                    for c in front.configurations()}
        # Stored on an output that is not there: room lent on the one that is.
        first = wait_until(lambda: where()[stay][0], "the first output")
        front.call("SetPosition", "(ssdd)", away, "headless-1", 0.5, 0.5)
        self.assertEqual(where()[away][0], first)
        with front_end_ready(session):
            sway.message("create_output")
        # Wayland keeps outputs' connector names from GTK 3: the front end names them by
        # model, and by order where two share one.
        wait_until(lambda: where()[away] == ("headless-1", 0.5, 0.5), "back on its own output")
        self.assertEqual(where()[stay][0], first)


ACCESSIBILITY_PROBE = """
import json, sys
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi

def walk(node):
    yield node
    for index in range(node.get_child_count()):
        yield from walk(node.get_child_at_index(index))

press = sys.argv[1]
found = []
for node in walk(Atspi.get_desktop(0)):
    role = node.get_role_name()
    if role in ("frame", "window", "push button"):
        found.append([role, node.get_name()])
    if role == "push button" and node.get_name() == press:
        node.get_action_iface().do_action(0)
print(json.dumps(found))
"""


@unittest.skipUnless(os.path.exists("/usr/libexec/at-spi-bus-launcher"),
                     "no accessibility bus here (at-spi2-core)")
class Accessibility(DesktopTest):
    def test_screen_readers_find_the_widget_and_press_its_buttons(self):
        session = RecordingSession(self)
        self.start(session=session)
        # The accessibility bus, for this session only; it reads its settings from the system.
        launcher_environment = {**os.environ, **session.environment,
                                "XDG_DATA_DIRS": "/usr/share"}
        launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                    env=launcher_environment, stderr=subprocess.DEVNULL)
        self.addCleanup(XServer.stop, launcher)
        session.stop()
        del session.environment["NO_AT_BRIDGE"]
        with front_end_ready(session):
            session.start(options=[*FAST, "--desktop"])
        self.shown(session.place("tavrinel.slot.1", "small"))

        def probe(press=""):
            result = subprocess.run(["/usr/bin/python3", "-c", ACCESSIBILITY_PROBE, press],
                                    env=launcher_environment, capture_output=True, text=True,
                                    timeout=30)
            self.assertEqual(result.returncode, 0, result.stderr)
            return json.loads(result.stdout)

        def listed():
            found = probe()
            self.assertIn(["push button", "Abrir"], found)
            return found
        found = eventually(listed, "the widget's buttons on the accessibility bus")
        self.assertIn(["frame", "N Notas"], found)
        self.assertIn(["push button", "Nova"], found)
        probe(press="Nova")
        wait_until(lambda: session.received_links() == ["tavrinel://widget/notas/nova"],
                   "the pressed button's link")


FRONT_END_READY = "área de trabalho ligada ao host"


class front_end_ready:
    """Waits, on leaving, until the desktop front end has (once more) told the host its
    monitors."""

    def __init__(self, session):
        self.session = session

    def __enter__(self):
        self.before = self.session.log().count(FRONT_END_READY)

    def __exit__(self, kind, value, traceback):
        if kind is None:
            wait_until(lambda: self.session.log().count(FRONT_END_READY) > self.before,
                       "the desktop front end")


def overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def crop(image, left, top, width, height):
    rows = []
    for y in range(top, top + height):
        start = (y * image.width + left) * 3
        rows.append(image.rgb[start:start + width * 3])
    return b"".join(rows)


if __name__ == "__main__":
    unittest.main()
