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
import unittest
from pathlib import Path

from host_home import WAIT_SECONDS, HostHome
from private_bus import PrivateBus
from test_bundle import EXPECT, LAUNCHER, sanitizer_environment

APP_ID = EXPECT["bundleId"]
OBJECT_PATH = "/" + APP_ID.replace(".", "/")
OPEN = "org.freedesktop.Application.Open"


class DeepLinkTest(HostHome):
    def setUp(self):
        super().setUp()
        # No desktop files or settings but the test's own: GIO must find the bundle's.
        self.environment = sanitizer_environment({
            **self.base_environment(),
            "XDG_CONFIG_HOME": str(self.home / "config"),
            "XDG_DATA_DIRS": str(self.home / "none"), "XDG_CONFIG_DIRS": str(self.home / "none")})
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
        self.start_host(self.environment)
        self.bus.wait_for_owner(APP_ID)
        self.wait_until(lambda: self.download_toggle() == "pausar", "the download to run")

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
