"""The demo's road end to end (scripts/demo_road.py on the assembled bundle): a click on a
widget's button through widgetd reaches the running host as a deep link over a private session
bus, and widgetd's new picture shows the host's change.

TAVRINEL_BUNDLE_EXPECTATIONS names the JSON file of expectations that CMake writes."""

import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from test_bundle import EXPECT, GROUP, sanitizer_environment

ROAD = Path(__file__).resolve().parents[2] / "scripts" / "demo_road.py"
PAUSE, CONTINUE = "tavrinel://widget/downloads/pausar", "tavrinel://widget/downloads/continuar"


class Road(unittest.TestCase):
    def test_a_click_reaches_the_host_and_comes_back_as_a_new_picture(self):
        with tempfile.TemporaryDirectory() as folder:
            out = Path(folder)
            result = subprocess.run(
                [sys.executable, str(ROAD), "--bundle", EXPECT["bundle"], "--group", GROUP,
                 "--out", str(out)], env=sanitizer_environment({"PATH": "/usr/bin:/bin"}),
                capture_output=True, text=True, timeout=180)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            road = json.loads((out / "road" / "road.json").read_text())
            clicked = next(w for w in road["widgets"] if w["id"] == road["clicked"]["widget"])
            before = (out / "road" / clicked["before"]).read_bytes()
            after = (out / "road" / clicked["after"]).read_bytes()

        self.assertEqual(clicked["plugin"], "downloads")
        self.assertEqual(road["clicked"]["opened"], PAUSE)
        # It came as a deep link over the bus, not as a command file in actions/.
        self.assertIn(f"link recebido: {PAUSE}\n", road["hostLog"])
        self.assertIn("link: downloads → pausar", road["hostLog"])
        self.assertNotIn("comando", road["hostLog"])
        # The content shows the action's effect, and so does widgetd's new picture.
        self.assertEqual(road["content"]["actions"][0]["id"], "continuar")
        self.assertIn("pausado", road["content"]["subtitle"])
        self.assertIn(PAUSE, road["linksBefore"])
        self.assertEqual([CONTINUE in road["linksAfter"], PAUSE in road["linksAfter"]],
                         [True, False])
        self.assertTrue(before.startswith(b"\x89PNG") and after.startswith(b"\x89PNG"))
        self.assertNotEqual(before, after)
        self.assertEqual(road["statuses"], {"host": 0, "widgetd": 0, "dbus-daemon": 0})


if __name__ == "__main__":
    unittest.main()
