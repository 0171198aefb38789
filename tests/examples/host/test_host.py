"""The demo host's own rules: where it publishes, how it writes, how it treats command files
and deep links. The run through the launcher is tested with the bundle."""

import datetime
import io
import json
import os
import struct
import tempfile
import threading
import time
import unittest
import zlib
from contextlib import redirect_stderr
from pathlib import Path

from private_bus import PrivateBus
from tavrinel import app, bus
from tavrinel.artwork import gradient_png
from tavrinel.container import Container, data_home
from tavrinel.plugins import Download, demo_plugins

NOW = datetime.datetime(2025, 12, 16, 14, 5)


class FakeControl:
    def __init__(self):
        self.calls = []

    def reload(self, slot):
        self.calls.append(f"tavrinel.slot.{slot}")

    def refresh_gallery(self):
        self.calls.append("gallery")


class Places(unittest.TestCase):
    def test_data_home_follows_the_xdg_rules(self):
        cases = [
            ({"XDG_DATA_HOME": "/x/data", "HOME": "/home/ana"}, Path("/x/data")),
            ({"XDG_DATA_HOME": "relative", "HOME": "/home/ana"}, Path("/home/ana/.local/share")),
            ({"XDG_DATA_HOME": "", "HOME": "/home/ana"}, Path("/home/ana/.local/share")),
        ]
        for environ, expected in cases:
            with self.subTest(environ=environ):
                self.assertEqual(data_home(environ), expected)
        with self.assertRaises(RuntimeError):
            data_home({"HOME": "relative"})

    def test_group_comes_from_the_environment(self):
        root = Container.from_environment({"HOME": "/h", "TAVRINEL_APP_GROUP": "X.app.outro"}).root
        self.assertEqual(root, Path("/h/.local/share/group-containers/X.app.outro"))
        default = Container.from_environment({"HOME": "/h"}).root
        self.assertEqual(default.name, "7KQ2T4VRNL.app.tavrinel")
        for bad in ("../fora", "..", "a/b"):
            with self.subTest(group=bad), self.assertRaises(RuntimeError):
                Container.from_environment({"HOME": "/h", "TAVRINEL_APP_GROUP": bad})


class HostTest(unittest.TestCase):
    def setUp(self):
        self._folder = tempfile.TemporaryDirectory()
        self.container = Container(self._folder.name)
        self.control = FakeControl()
        self.host = app.Host(self.container, self.control, clock=lambda: NOW)
        self.stderr = io.StringIO()
        self.enterContext(redirect_stderr(self.stderr))

    def tearDown(self):
        self._folder.cleanup()

    def command(self, name, text):
        self.container.actions.mkdir(exist_ok=True)
        path = self.container.actions / name
        path.write_bytes(text if isinstance(text, bytes) else text.encode("utf-8"))
        return path


class Publishing(HostTest):
    def test_files_are_replaced_whole_and_only_when_changed(self):
        self.host.publish_index()
        self.host.publish_contents()
        index = json.loads((self.container.widgets / "index.json").read_text())
        self.assertEqual([p["slot"] for p in index["plugins"]], [1, 2, 3, 4])
        self.assertEqual(self.control.calls, ["gallery"] + [f"tavrinel.slot.{n}" for n in (1, 2, 3, 4)])

        self.control.calls.clear()
        self.host.publish_contents()
        self.assertEqual(self.control.calls, [], "nothing changed, nothing rewritten")

        self.host.tick(4.0)  # the download and the music move on; the clock shows the same minute
        self.host.publish_contents()
        self.assertEqual(self.control.calls, ["tavrinel.slot.2", "tavrinel.slot.3"])
        self.assertEqual([p.name for p in self.container.widgets.glob(".*")], [])

    def test_stopping_leaves_every_widget_closed_with_a_note(self):
        self.host.publish_contents()
        self.host.publish_contents(stopped=True)
        for plugin in demo_plugins():
            content = json.loads((self.container.widgets / f"{plugin.id}.json").read_text())
            self.assertEqual(content, {"plugin": plugin.id, "running": False,
                                       "note": "Tavrinel fechado às 14:05"})

    def test_cover_is_a_valid_png(self):
        data = gradient_png(8, (255, 0, 0), (0, 0, 255))
        self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
        width, height = struct.unpack(">II", data[16:24])
        self.assertEqual((width, height), (8, 8))
        length = struct.unpack(">I", data[33:37])[0]
        self.assertEqual(len(zlib.decompress(data[41:41 + length])), 8 * (1 + 3 * 8))


class Commands(HostTest):
    def test_a_command_is_carried_out_and_removed(self):
        path = self.command("1765900000.123-A.json",
                            '{"plugin": "downloads", "action": "pausar", "at": 1765900000.1}')
        self.host.carry_out_commands()
        self.assertFalse(path.exists())
        self.assertTrue(self.host.plugins["downloads"].paused)
        self.assertIn("downloads → pausar", self.stderr.getvalue())

    def test_unknown_targets_are_reported_and_removed(self):
        cases = [('{"plugin": "nada", "action": "pausar"}', "plugin desconhecido 'nada'"),
                 ('{"plugin": "downloads", "action": "voar"}', "ação desconhecida 'voar'")]
        for text, message in cases:
            with self.subTest(text=text):
                path = self.command("1.000-B.json", text)
                self.host.carry_out_commands()
                self.assertFalse(path.exists())
                self.assertIn(message, self.stderr.getvalue())

    def test_malformed_commands_are_set_aside_not_lost(self):
        cases = ['{"plugin": "downloads"', '["downloads", "pausar"]',
                 '{"plugin": "downloads", "action": 3}', b"\xff\xfe{}"]
        for number, text in enumerate(cases):
            with self.subTest(text=text):
                name = f"2.00{number}-C.json"
                self.command(name, text)
                self.host.carry_out_commands()
                kept = self.container.actions / "recusados" / name
                self.assertTrue(kept.exists())
                self.assertIn(f"comando {name} recusado", self.stderr.getvalue())
        self.assertFalse(self.host.plugins["downloads"].paused)

    def test_files_being_written_are_left_alone(self):
        pending = self.command(".1765900000.123-D.json.tmp", "{")
        hidden = self.command(".escondido.json", "{")
        self.host.carry_out_commands()
        self.assertTrue(pending.exists() and hidden.exists())
        self.assertEqual(self.stderr.getvalue(), "")


class Links(HostTest):
    def test_parse_deep_link(self):
        cases = [
            ("tavrinel://widget/downloads", ("downloads", None)),
            ("tavrinel://widget/downloads/pausar", ("downloads", "pausar")),
            ("tavrinel://widget/m%C3%BAsica/tocar", ("música", "tocar")),
            ("tavrinel://widget/", None),
            ("tavrinel://widget/a/b/c", None),
            ("tavrinel://outro/downloads", None),
            ("https://widget/downloads", None),
            ("/home/ana/documento.txt", None),
            # Near misses: schemes and hosts that extend ours or stop short of it.
            ("tavrinelx://widget/downloads", None),
            ("tavrinel+https://widget/downloads", None),
            ("tavrine://widget/downloads", None),
            ("tavrinel://widgetx/downloads", None),
            ("tavrinel://widge/downloads", None),
            ("tavrinel://widget:1/downloads", None),
        ]
        for link, expected in cases:
            with self.subTest(link=link):
                self.assertEqual(app.parse_deep_link(link), expected)

    def test_a_link_with_an_action_runs_it(self):
        self.host.open_link("tavrinel://widget/downloads/cancelar")
        self.assertTrue(self.host.plugins["downloads"].cancelled)
        self.host.open_link("tavrinel://widget/notas")
        self.assertIn("link recebido: tavrinel://widget/notas", self.stderr.getvalue())

    def test_a_link_posted_to_the_running_loop_is_published_and_reloaded(self):
        mailbox = bus.Mailbox()
        loop = threading.Thread(target=app.serve, args=(self.host, mailbox))
        loop.start()
        self.addCleanup(loop.join)
        self.addCleanup(mailbox.stop)
        deadline = time.monotonic() + 10
        while "tavrinel.slot.4" not in self.control.calls:  # the first round of publishing
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.01)

        # Notes change only by an action: a reload of their slot is the link's doing.
        self.control.calls.clear()
        mailbox.post_link("tavrinel://widget/notas/nova")
        while "tavrinel.slot.4" not in self.control.calls:
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.01)
        notes = json.loads((self.container.widgets / "notas.json").read_text())
        self.assertEqual(notes["lines"][-1], {"text": "Nota 4"})

        mailbox.stop()
        loop.join()
        self.assertIs(json.loads((self.container.widgets / "notas.json").read_text())["running"],
                      False)


class DownloadPlugin(unittest.TestCase):
    def test_pause_stops_progress_and_offers_continue(self):
        download = Download()
        download.tick(10)
        download.perform("pausar")
        before = download.content(NOW)
        download.tick(10)
        self.assertEqual(download.content(NOW)["progress"], before["progress"])
        self.assertEqual(before["actions"][0]["id"], "continuar")
        download.tick(1000)
        download.perform("continuar")
        download.tick(1000)
        self.assertEqual(download.content(NOW)["badge"], "100%")


class SessionBus(unittest.TestCase):
    """The host's service on a private bus, driven from a connection of the test's own."""

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.bus = PrivateBus(folder.name, {"PATH": "/usr/bin:/bin"})
        self.addCleanup(self.bus.stop)
        # The service connects to the session bus named here; GLib keeps no connection past a
        # closed one, so each test reaches its own bus.
        previous = os.environ.get("DBUS_SESSION_BUS_ADDRESS")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
        self.addCleanup(os.environ.__setitem__ if previous is not None else os.environ.pop,
                        "DBUS_SESSION_BUS_ADDRESS", *([previous] if previous is not None else []))
        self.stderr = io.StringIO()
        self.enterContext(redirect_stderr(self.stderr))
        self.mailbox = bus.Mailbox()
        self.service = bus.ApplicationService.start(self.mailbox)
        self.addCleanup(self.service.close)
        self.assertEqual(self.service.outcome, bus.ApplicationService.OWNED,
                         self.stderr.getvalue())

    def call(self, method, *arguments):
        return self.bus.gdbus_call(bus.APPLICATION_ID, bus.OBJECT_PATH,
                                   f"{bus.INTERFACE}.{method}", *arguments)[1]

    def test_the_application_calls_are_answered_and_links_kept_in_order(self):
        self.assertEqual(self.call("Open", "['tavrinel://widget/a/b', 'x', 'tavrinel://widget/c']",
                                   "{'desktop-startup-id': <'1'>}"), "()")
        self.mailbox.wait(5)
        self.assertEqual(self.mailbox.take_links(),
                         ["tavrinel://widget/a/b", "x", "tavrinel://widget/c"])
        self.assertEqual(self.call("Activate", "{}"), "()")
        self.assertEqual(self.call("ActivateAction", "'sair'", "[<1>]", "{}"), "()")
        self.assertEqual(self.mailbox.take_links(), [])
        self.assertFalse(self.mailbox.stopping)
        self.assertIn("ativado", self.stderr.getvalue())
        self.assertIn("ação de aplicativo ignorada, não há nenhuma: 'sair'",
                      self.stderr.getvalue())

    def test_the_session_ending_stops_the_host(self):
        self.bus.stop()
        self.mailbox.wait(10)
        self.assertTrue(self.mailbox.stopping)
        self.assertIn("o barramento de sessão fechou", self.stderr.getvalue())


class Main(unittest.TestCase):
    def test_rejects_a_bad_demo_time(self):
        for value in ("logo", "0", "-1", "inf", "nan"):
            with self.subTest(value=value):
                stderr = io.StringIO()
                with redirect_stderr(stderr):
                    status = app.main([], {"HOME": "/nao-usado", "TAVRINEL_DEMO_SECONDS": value})
                self.assertEqual(status, 2)
                self.assertIn(f"não {value!r}", stderr.getvalue())


if __name__ == "__main__":
    unittest.main()
