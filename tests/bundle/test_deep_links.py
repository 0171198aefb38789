"""Deep links reach the demo host over a private session bus, as the desktop sends them.

The bus activates services from the build tree, with the test's throw-away home as their
environment, and keeps what they log. A link reaches the host started by the launcher; one
starts the host that is not running; bad links are logged and the host carries on; the desktop
(GIO, through the D-Bus activatable desktop file) opens links over the bus; a second launch
hands over to the running host.

TAVRINEL_BUNDLE_EXPECTATIONS names the JSON file of expectations that CMake writes."""

import json
import os
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from private_bus import PrivateBus
from test_bundle import EXPECT, GROUP, LAUNCHER, sanitizer_environment

APP_ID = EXPECT["bundleId"]
OBJECT_PATH = "/" + APP_ID.replace(".", "/")
OPEN = "org.freedesktop.Application.Open"
WAIT_SECONDS = 30
# A host that a failed run leaves behind ends by itself after this long.
HOST_SECONDS = 60


class DeepLinkTest(unittest.TestCase):
    def setUp(self):
        home = tempfile.TemporaryDirectory()
        self.addCleanup(home.cleanup)
        self.home = Path(home.name)
        self.widgets = self.home / "data" / "group-containers" / GROUP / "widgets"
        self.environment = sanitizer_environment({
            "HOME": str(self.home), "XDG_DATA_HOME": str(self.home / "data"),
            "XDG_CONFIG_HOME": str(self.home / "config"),
            "XDG_DATA_DIRS": str(self.home / "none"), "XDG_CONFIG_DIRS": str(self.home / "none"),
            "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8",
            "TAVRINEL_DEMO_SECONDS": str(HOST_SECONDS)})
        self.log = self.home / "host.log"
        # Runs last, once every host has ended: whatever happened, none of them broke down.
        self.addCleanup(lambda: self.assertNotIn("Traceback", self.log.read_text()))
        self.bus = PrivateBus(self.home, self.environment, [EXPECT["dbusServices"]], self.log)
        self.addCleanup(self.bus.stop)
        self.environment = self.bus.environment(self.environment)

    def open_links(self, *links, check=True):
        return self.bus.gdbus_call(APP_ID, OBJECT_PATH, OPEN, json.dumps(list(links)), "{}",
                                   check=check)

    def content(self, plugin_id):
        try:
            return json.loads((self.widgets / f"{plugin_id}.json").read_text(encoding="utf-8"))
        except (FileNotFoundError, json.JSONDecodeError):
            return None  # not there yet

    def wait_until(self, condition, what):
        deadline = time.monotonic() + WAIT_SECONDS
        while not condition():
            if time.monotonic() > deadline:
                self.fail(f"waited {WAIT_SECONDS} s in vain for {what}; "
                          f"the log:\n{self.log.read_text()}")
            time.sleep(0.05)

    def download_toggle(self):
        content = self.content("downloads")
        return content and content.get("running") and content["actions"][0]["id"]

    def stop_owner(self):
        """Ends the host that owns the name, by its process id, and waits until it is gone."""
        os.kill(self.bus.owner_pid(APP_ID), signal.SIGTERM)
        self.bus.wait_for_owner(APP_ID, owned=False)
        self.wait_until(lambda: self.content("downloads")["running"] is False,
                        "the host to show its widgets closed")


class RunningHost(DeepLinkTest):
    def setUp(self):
        super().setUp()
        with open(self.log, "ab") as log:
            self.host = subprocess.Popen([str(LAUNCHER)], cwd=self.home, env=self.environment,
                                         stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.addCleanup(self.stop_host)
        self.bus.wait_for_owner(APP_ID)
        self.wait_until(lambda: self.download_toggle() == "pausar", "the download to run")

    def stop_host(self):
        if self.host.poll() is None:
            self.host.send_signal(signal.SIGTERM)
            try:
                self.host.wait(WAIT_SECONDS)
            except subprocess.TimeoutExpired:
                self.host.kill()
                self.host.wait()
        return self.host.returncode

    def test_links_reach_the_running_host_and_bad_ones_are_ignored(self):
        self.open_links("tavrinel://widget/downloads/pausar")
        self.wait_until(lambda: self.download_toggle() == "continuar", "the paused download")
        self.assertIn("link: downloads → pausar", self.log.read_text())

        bad = [("tavrinel://widget/nada/pausar", "plugin desconhecido 'nada'"),
               ("tavrinel://widget/downloads/voar", "ação desconhecida 'voar'"),
               ("https://example.org/downloads/continuar", "link ignorado"),
               ("tavrinel://outro/downloads/continuar", "link ignorado"),
               ("tavrinel://widget/downloads/continuar/agora", "link ignorado"),
               ("tavrinel://widget/", "link ignorado"),
               ("", "link ignorado")]
        self.open_links(*(link for link, _ in bad))
        # A call of the wrong shape is refused by the bus layer, not by the host falling over.
        status, errors = self.bus.send(APP_ID, OBJECT_PATH, OPEN, "int32:1")
        self.assertNotEqual(status, 0)
        self.assertIn("InvalidArgs", errors)
        # The body of a widget: the host is only brought forward.
        self.open_links("tavrinel://widget/notas")
        self.wait_until(lambda: "link recebido: tavrinel://widget/notas" in self.log.read_text(),
                        "the body link")
        log = self.log.read_text()
        for link, message in bad:
            with self.subTest(link=link):
                self.assertIn(f"link recebido: {link}\n", log)
                self.assertIn(message, log)
        self.assertEqual(self.download_toggle(), "continuar", "a bad link changed the download")
        self.assertEqual(len(self.content("notas")["lines"]), 3)

        # Still there, and still acting on links.
        self.open_links("tavrinel://widget/downloads/continuar", "tavrinel://widget/notas/nova")
        self.wait_until(lambda: self.download_toggle() == "pausar", "the download to go on")
        self.wait_until(lambda: len(self.content("notas")["lines"]) == 4, "the new note")
        self.assertEqual(self.stop_host(), 0, self.log.read_text())
        self.assertFalse(self.bus.has_owner(APP_ID), "the host left its name behind")

    def test_the_desktop_opens_links_over_the_bus_and_a_second_launch_hands_over(self):
        # The desktop file, installed where GIO looks, makes the link a D-Bus call: no new
        # process starts (the launcher would drop the link anyway).
        applications = self.home / "data" / "applications"
        applications.mkdir(parents=True)
        desktop = Path(EXPECT["desktopFile"])
        (applications / desktop.name).write_bytes(desktop.read_bytes())
        subprocess.run([EXPECT["updateDesktopDatabase"], str(applications)], check=True)
        subprocess.run([EXPECT["gio"], "open", "tavrinel://widget/downloads/pausar"],
                       cwd=self.home, env=self.environment, check=True, timeout=WAIT_SECONDS)
        self.wait_until(lambda: self.download_toggle() == "continuar", "the paused download")
        self.assertEqual(self.bus.owner_pid(APP_ID), self.host.pid)

        second = subprocess.run([str(LAUNCHER)], cwd=self.home, env=self.environment,
                                capture_output=True, text=True, timeout=WAIT_SECONDS)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertIn("já está aberto", second.stderr)
        self.assertNotIn("publicando", second.stderr)
        self.wait_until(lambda: "tavrinel: ativado" in self.log.read_text(),
                        "the running host to be activated")
        self.assertEqual(self.bus.owner_pid(APP_ID), self.host.pid)
        self.assertIs(self.host.poll(), None)


class HostNotRunning(DeepLinkTest):
    def test_a_link_starts_the_host_through_the_launcher(self):
        self.assertFalse(self.bus.has_owner(APP_ID))
        self.open_links("tavrinel://widget/downloads/pausar")
        # The call waited for the host to own the name, and was delivered then.
        self.wait_until(lambda: self.download_toggle() == "continuar", "the paused download")
        pid = self.bus.owner_pid(APP_ID)
        self.assertEqual(Path(f"/proc/{pid}/exe").resolve(), LAUNCHER.resolve())
        self.assertIn("link: downloads → pausar", self.log.read_text())
        self.stop_owner()
        self.assertIn("encerrado", self.log.read_text())


if __name__ == "__main__":
    unittest.main()
