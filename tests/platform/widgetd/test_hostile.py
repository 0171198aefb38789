"""widgetd against callers, page visitors and files that try to exhaust it: one table of hostile
cases per surface. Each case would hang, grow the host or write where it must not without its
guard; the bounds themselves are checked at the limit and one past it."""

import json
import os
import resource
import socket
import subprocess
import sys
import threading
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from test_widgetd import EXTENSION, FAKE, FAST, WAIT_SECONDS, WIDGETD, Session, wait_until  # noqa: E402,E501
from gi.repository import Gio, GLib  # noqa: E402

BUS_NAME = "app.tavrinel.WidgetHost1"
OBJECT_PATH = "/app/tavrinel/WidgetHost1"
MEGABYTE = 1024 * 1024
# The page's bounds, as the host sets them.
POST_LIMIT = 4096
PER_ADDRESS = 256
PLACED_LIMIT = 100


def resident_kib(pid, field="VmRSS"):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    raise AssertionError(f"no {field} for {pid}")


def status_of(response):
    return int(response.split(b" ", 2)[1]) if response.startswith(b"HTTP/1.") else None


class PageSession(Session):
    """A session whose host serves its page too; the page's address read from its file."""

    def __init__(self, test):
        super().__init__(test)
        runtime = self.home / "run"
        runtime.mkdir(mode=0o700, exist_ok=True)
        self.environment["XDG_RUNTIME_DIR"] = str(runtime)
        self.address_file = runtime / "tavrinel" / "widgetd-page.json"

    def start(self, preexec_fn=None, **arguments):
        if preexec_fn:
            # Session.start has no hook for it: run the same steps with the limit applied.
            serving = self.log().count("atendendo em")
            self.stderr = open(self.home / "widgetd.stderr", "a")
            self.daemon = subprocess.Popen(
                [WIDGETD, "serve", "--http", "--extension", EXTENSION, *FAST],
                env=self.environment, stdin=subprocess.DEVNULL, stdout=self.stderr,
                stderr=self.stderr, preexec_fn=preexec_fn)
            wait_until(lambda: self.log().count("atendendo em") > serving
                       or self.daemon.poll() is not None, "widgetd on the bus")
        else:
            super().start(options=[*FAST, "--http"], **arguments)
        address = wait_until(lambda: self.address_file.exists()
                             and json.loads(self.address_file.read_text()), "the page's address")
        self.port, self.token = address["port"], address["token"]
        self.assert_running()

    def head(self, method, path, *, host=None, cookie=True, origin=True, extra=()):
        lines = [f"{method} {path} HTTP/1.1", f"Host: {host or f'127.0.0.1:{self.port}'}"]
        if cookie:
            lines.append(f"Cookie: widgetd_token={self.token}")
        if origin:
            lines.append(f"Origin: http://127.0.0.1:{self.port}")
        lines.extend(extra)
        return ("\r\n".join(lines) + "\r\n\r\n").encode()

    def exchange(self, head, body=b"", source="127.0.0.1", timeout=WAIT_SECONDS):
        """Sends a request and reads the answer until the host closes the connection."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=timeout,
                                      source_address=(source, 0)) as connection:
            connection.sendall(head + body)
            answer = b""
            while chunk := connection.recv(65536):
                answer += chunk
            return answer


class Page(unittest.TestCase):
    """Requests refused from their headers alone: an answer comes although the body the request
    announced is never sent; the host would wait for it if it read it."""

    def setUp(self):
        self.session = PageSession(self)
        self.session.start()

    def test_refused_from_the_headers(self):
        s = self.session
        huge = "Content-Length: 400000000"
        form = "Content-Type: application/x-www-form-urlencoded"
        cases = [
            ("no token", s.head("POST", "/remove", cookie=False, extra=[form, huge]), 403),
            ("another Host", s.head("POST", "/remove", host="evil.com", extra=[form, huge]), 403),
            ("another Origin", s.head("POST", "/remove", origin=False,
                                      extra=["Origin: http://evil.com", form, huge]), 403),
            ("GET without the token", s.head("GET", "/", cookie=False, extra=[huge]), 403),
            ("a body past the limit", s.head("POST", "/remove",
                                             extra=[form, f"Content-Length: {POST_LIMIT + 1}"]),
             413),
            ("a chunked body", s.head("POST", "/remove",
                                      extra=[form, "Transfer-Encoding: chunked"]), 411),
            ("a GET with a body", s.head("GET", "/", extra=["Content-Length: 1"]), 413),
        ]
        for what, head, status in cases:
            with self.subTest(what):
                self.assertEqual(status_of(s.exchange(head)), status)
        s.assert_running()

    def test_a_body_at_the_limit_is_read_and_answered(self):
        body = b"id=" + b"A" * (POST_LIMIT - 3)
        head = self.session.head("POST", "/remove", extra=[
            "Content-Type: application/x-www-form-urlencoded", f"Content-Length: {len(body)}",
            "Accept: application/json"])
        answer = self.session.exchange(head, body)
        self.assertEqual(status_of(answer), 404, answer[:300])
        self.assertIn("não há widget".encode(), answer)

    def test_a_refused_body_costs_no_memory(self):
        s = self.session
        before = resident_kib(s.daemon.pid)
        size = 64 * MEGABYTE
        head = s.head("POST", "/remove", cookie=False,
                      extra=["Content-Type: application/x-www-form-urlencoded",
                             f"Content-Length: {size}"])
        with socket.create_connection(("127.0.0.1", s.port), timeout=WAIT_SECONDS) as connection:
            connection.sendall(head)

            def send_body():
                chunk = b"x" * MEGABYTE
                try:
                    for _ in range(size // MEGABYTE):
                        connection.sendall(chunk)
                except OSError:
                    pass  # the host closed the connection: what it should do

            sender = threading.Thread(target=send_body)
            sender.start()
            answer = connection.recv(65536)
            sender.join(WAIT_SECONDS)
        self.assertEqual(status_of(answer), 403)
        self.assertLess(resident_kib(s.daemon.pid) - before, 16 * 1024)


class Connections(unittest.TestCase):
    """Connections that never say what they want, and more of them than descriptors."""

    def connect(self, session, source="127.0.0.1", count=1):
        sockets = []
        for _ in range(count):
            connection = socket.create_connection(("127.0.0.1", session.port),
                                                  timeout=WAIT_SECONDS,
                                                  source_address=(source, 0))
            self.addCleanup(connection.close)
            sockets.append(connection)
        return sockets

    @staticmethod
    def closed_by_host(connection):
        connection.settimeout(0)
        try:
            return connection.recv(1) == b""
        except BlockingIOError:
            return False
        except OSError:
            return True

    def test_idle_and_crowding_connections_are_closed(self):
        session = PageSession(self)
        session.start()
        idle = self.connect(session, count=2)
        idle[1].sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1")  # and never the rest
        wait_until(lambda: all(self.closed_by_host(c) for c in idle), "idle connections closed",
                   seconds=60)
        # One address past its share: the oldest of those still silent make room.
        crowd = self.connect(session, count=PER_ADDRESS + 3)
        wait_until(lambda: all(self.closed_by_host(c) for c in crowd[:3]),
                   "the oldest silent connections closed")
        answer = session.exchange(session.head("GET", "/"))
        self.assertEqual(status_of(answer), 200)

    def test_running_out_of_descriptors_does_not_stop_the_page(self):
        session = PageSession(self)
        limit = 64
        session.start(preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE,
                                                            (limit, limit)))
        # From several addresses, so that no address's share stops them first.
        held = []
        for last in range(2, 2 + (2 * limit) // 8):
            held += self.connect(session, source=f"127.0.0.{last}", count=8)
        # Its log file cannot be opened then either: the line is on standard error alone.
        wait_until(lambda: "a página não aceita conexões por ora"
                   in (session.home / "widgetd.stderr").read_text(),
                   "the host to run out of descriptors")
        # The bus does not depend on the page.
        self.assertEqual(session.list(), [])
        for connection in held:
            connection.close()
        answer = wait_until(lambda: self.try_get(session), "the page to answer again")
        self.assertEqual(status_of(answer), 200)

    @staticmethod
    def try_get(session):
        try:
            return session.exchange(session.head("GET", "/"), timeout=2)
        except OSError:
            return None


class Bus(unittest.TestCase):
    """Calls on the bus: a limit on placed widgets, and refusals that never echo a huge
    argument back."""

    def setUp(self):
        self.session = Session(self)
        script = self.session.home / "script.json"
        script.write_text(json.dumps({
            "configurations": [{"kind": "k", "supportedFamilies": ["systemSmall"]}],
            "timelines": {"k": {"offsets": [0], "policy": "never"}},
            "links": {"size": [170, 170], "widgetURL": None, "links": []}}))
        self.session.environment.update(FAKE_EXTENSION_SCRIPT=str(script),
                                        FAKE_EXTENSION_LOG=str(self.session.home / "requests"))
        self.session.start(extension=FAKE)
        self.bus = Gio.DBusConnection.new_for_address_sync(
            self.session.environment["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self.addCleanup(self.bus.close_sync, None)

    def call(self, method, signature, *arguments):
        """The answer, or the error's name and message."""
        try:
            return self.bus.call_sync(BUS_NAME, OBJECT_PATH, BUS_NAME, method,
                                      GLib.Variant(signature, arguments), None,
                                      Gio.DBusCallFlags.NONE, WAIT_SECONDS * 1000, None).unpack()
        except GLib.Error as error:
            name = Gio.DBusError.get_remote_error(error)
            return name, error.message.split(f"{name}: ", 1)[-1]

    def test_placed_widgets_stop_at_the_limit(self):
        for _ in range(PLACED_LIMIT):
            placed = self.call("Place", "(ss)", "k", "small")
            self.assertEqual(len(placed), 1, placed)
        name, message = self.call("Place", "(ss)", "k", "small")
        self.assertEqual(name, BUS_NAME + ".Error.TooManyWidgets")
        self.assertIn(f"já há {PLACED_LIMIT} widgets colocados", message)
        self.assertEqual(len(json.loads(self.session.placements.read_text())["widgets"]),
                         PLACED_LIMIT)
        self.session.run("remove", self.session.list()[0]["id"])
        self.assertEqual(len(self.call("Place", "(ss)", "k", "small")), 1)

    def test_refusals_quote_a_short_escaped_prefix(self):
        huge = "x" * (10 * MEGABYTE)
        for method, signature, arguments in [
                ("Place", "(ss)", (huge, "small")),
                ("Place", "(ss)", ("k", huge)),
                ("Remove", "(s)", (huge,)),
                ("Click", "(sdd)", (huge, 1.0, 1.0)),
                ("GetPicture", "(s)", (huge,)),
                ("SetAppearance", "(s)", (huge,)),
                ("Remove", "(s)", ("\x1b[31mvermelho\n",))]:
            with self.subTest(method=method, size=len(arguments[0])):
                name, message = self.call(method, signature, *arguments)
                self.assertTrue(name.startswith(BUS_NAME + ".Error."), name)
                self.assertLess(len(message), 300)
                self.assertNotIn("\x1b", message)
                self.assertNotIn("\n", message)
        self.session.assert_running()


class Files(unittest.TestCase):
    """What the host finds in its folders at start."""

    def test_a_huge_placements_file_is_set_aside_unread(self):
        session = Session(self)
        session.placements.parent.mkdir(parents=True)
        with open(session.placements, "wb") as file:
            file.truncate(1024 * MEGABYTE)  # sparse: costs the disk nothing
        session.start()
        self.assertEqual(session.list(), [])
        aside = [p for p in session.placements.parent.iterdir()
                 if p.name.startswith("widgets.json.ilegivel-")]
        self.assertEqual([p.stat().st_size for p in aside], [1024 * MEGABYTE])
        self.assertLess(resident_kib(session.daemon.pid, "VmHWM"), 256 * 1024)

    def test_stale_temporaries_go_and_the_rest_stays(self):
        session = Session(self)
        pictures = session.cache / "tavrinel" / "widgets"
        folder = session.placements.parent
        pictures.mkdir(parents=True)
        folder.mkdir(parents=True)
        stale = [pictures / "AB12@2.png.tmp-99999", pictures / "AB12.links.json.tmp-7",
                 folder / ".widgets.json.0123456789abcdef.tmp"]
        kept = [pictures / "notas.tmp", pictures / "AB12@2.png.tmp-", folder / ".widgets.json.tmp",
                folder / ".widgets.json.0123456789abcdeg.tmp", folder / "outro.json.tmp-12"]
        for path in stale + kept:
            path.write_text("meio escrito")
        session.start()
        # The sweep runs once the host owns its name, which callers may see a moment before.
        wait_until(lambda: "removi 3 arquivo(s) temporário(s)" in session.log(), "the sweep")
        self.assertEqual([p for p in stale if p.exists()], [])
        self.assertEqual([p for p in kept if not p.exists()], [])

    def test_a_link_in_place_of_a_folder_is_not_written_through(self):
        for folder in ("cache/tavrinel/widgets", "cache/tavrinel", "config/tavrinel"):
            with self.subTest(folder=folder):
                session = Session(self)
                elsewhere = session.home / "elsewhere"
                elsewhere.mkdir()
                (session.home / folder).parent.mkdir(parents=True, exist_ok=True)
                (session.home / folder).symlink_to(elsewhere)
                result = subprocess.run([WIDGETD, "serve", "--extension", EXTENSION, *FAST],
                                        env=session.environment, capture_output=True, text=True,
                                        timeout=WAIT_SECONDS)
                self.assertEqual(result.returncode, 1)
                self.assertIn(f"{session.home / folder} é um link simbólico", result.stderr)
                self.assertEqual(list(elsewhere.iterdir()), [])

    def test_the_log_is_for_people_and_not_written_through_a_link(self):
        session = Session(self)
        target = session.home / "bashrc"
        target.write_text("intacto\n")
        session.log_path.parent.mkdir(parents=True)
        session.log_path.symlink_to(target)
        session.stderr = open(session.home / "widgetd.stderr", "a")
        session.daemon = subprocess.Popen(
            [WIDGETD, "serve", "--extension", EXTENSION, *FAST], env=session.environment,
            stdin=subprocess.DEVNULL, stdout=session.stderr, stderr=session.stderr)
        wait_until(lambda: "atendendo em" in (session.home / "widgetd.stderr").read_text(),
                   "widgetd on the bus")
        session.stop()
        self.assertEqual(target.read_text(), "intacto\n")

        # Without --verbose, a round is no line of its own; with it, it is.
        quiet = Session(self)
        quiet.start(options=[o for o in FAST if o != "--verbose"])
        quiet.place("tavrinel.slot.1", "small")
        wait_until(lambda: quiet.list()[0]["picture"], "a picture")
        quiet.stop()
        self.assertIn("colocado", quiet.log())
        self.assertNotIn("rodada", quiet.log())
        verbose = Session(self)
        verbose.start()
        verbose.place("tavrinel.slot.1", "small")
        wait_until(lambda: verbose.rounds(), "a round in the log")


if __name__ == "__main__":
    unittest.main()
