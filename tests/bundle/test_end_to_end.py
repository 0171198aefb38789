"""The road of an update through the assembled bundle, end to end.

The bundle's launcher starts the demo host with a throw-away home; the host publishes; the
bundle's own widget extension offers the host's plugins in its gallery and draws what they
published; the extension performs an action as the system would, the host carries it out and
removes the command file, and the next drawing shows the effect; when the host ends, the widgets
show it closed.

TAVRINEL_BUNDLE_EXPECTATIONS names the JSON file of expectations that CMake writes."""

import json
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from host_home import WAIT_SECONDS, HostHome
from test_bundle import CONTENTS, EXPECT, sanitizer_environment

EXTENSION = CONTENTS / "PlugIns" / "TavrinelWidgets.appex" / "Contents" / "MacOS" / "TavrinelWidgets"
FAMILIES = {"small": "systemSmall", "medium": "systemMedium", "large": "systemLarge"}
# Seconds since 1970 with three decimals, a hyphen, an upper-case UUID.
COMMAND_FILE = re.compile(r"\d{10}\.\d{3}-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}"
                          r"-[0-9A-F]{12}\.json")


def link(plugin_id, action=None):
    return f"tavrinel://widget/{plugin_id}" + (f"/{action}" if action is not None else "")


def walk(node):
    yield node
    for child in node.get("children", []):
        yield from walk(child)


def texts(tree):
    return [node["text"] for node in walk(tree["root"]) if "text" in node]


def links(tree):
    return [node["url"] for node in walk(tree["root"]) if node["type"] == "Link"]


@unittest.skipUnless(EXPECT["extensionBuilt"], "the widget extension is not part of this build")
class HostRoad(HostHome):
    def setUp(self):
        super().setUp()
        self.actions = self.root / "actions"
        self.environment = sanitizer_environment(self.base_environment(), embedded_runtime=False)
        self.start_host(sanitizer_environment(self.base_environment()))

    def extension(self, *arguments):
        result = subprocess.run([str(EXTENSION), *arguments], env=self.environment,
                                capture_output=True, timeout=WAIT_SECONDS)
        self.assertEqual((result.returncode, result.stderr.decode()), (0, ""),
                         f"TavrinelWidgets {' '.join(arguments)}")
        return result.stdout

    def render(self, slot, family="medium", data_home=None):
        environment = self.environment
        if data_home is not None:
            environment = {**environment, "XDG_DATA_HOME": str(data_home)}
        result = subprocess.run([str(EXTENSION), "render", f"tavrinel.slot.{slot}", "--family",
                                 family, "--format", "tree", "-o", "-"],
                                env=environment, capture_output=True, timeout=WAIT_SECONDS)
        self.assertEqual((result.returncode, result.stderr.decode()), (0, ""), "render")
        return json.loads(result.stdout)

    def content_bytes(self, plugin_id):
        return (self.widgets / f"{plugin_id}.json").read_bytes()

    def render_published(self, plugin):
        """The medium tree of the plugin's slot, and the content it was drawn from. The host keeps
        rewriting contents (a download moves on, a song plays on), faster than a drawing takes
        on a busy machine: the drawing is made from a copy of what was published, taken at one
        moment (the host replaces each file whole, so every copied file is one it wrote)."""
        frozen = Path(tempfile.mkdtemp(dir=self.home))
        shutil.copytree(self.widgets, frozen / self.widgets.relative_to(self.home / "data"))
        tree = self.render(plugin["slot"], data_home=frozen)
        content = json.loads((frozen / self.widgets.relative_to(self.home / "data")
                              / f"{plugin['id']}.json").read_bytes())
        shutil.rmtree(frozen)
        return tree, content

    def assertDrawsContent(self, tree, plugin, content):
        """The medium card, or the media player, shows the published texts and opens the
        plugin's links."""
        shown = texts(tree)
        self.assertEqual(tree["widgetURL"], link(plugin["id"]))
        for field in ("title", "subtitle"):
            if content.get(field):
                self.assertIn(content[field], shown, field)
        actions = content.get("actions", [])
        self.assertEqual(links(tree), [link(plugin["id"], action["id"]) for action in actions[:4]])
        if content.get("style") == "media":
            return
        self.assertIn(plugin["name"].upper(), shown)
        if "image" not in content:
            for row in content.get("lines", [])[:2]:
                self.assertIn(row["text"], shown)
                if row.get("detail"):
                    self.assertIn(row["detail"], shown)

    def test_publish_draw_act_and_close(self):
        index = self.widgets / "index.json"
        self.wait_until(index.exists, "the index file")
        plugins = json.loads(index.read_text(encoding="utf-8"))["plugins"]
        self.assertEqual(sorted(plugin["slot"] for plugin in plugins), [1, 2, 3, 4])
        self.wait_until(lambda: all((self.widgets / f"{p['id']}.json").exists() for p in plugins),
                        "every placed plugin's content file")
        by_slot = {plugin["slot"]: plugin for plugin in plugins}

        # The download is running and its first button pauses it: checked and pressed first,
        # while the download has most of its way to go however busy the machine is.
        downloads = by_slot[2]
        self.assertEqual(downloads["id"], "downloads")
        tree, _ = self.render_published(downloads)
        self.assertEqual(links(tree)[0], link("downloads", "pausar"))

        # The extension performs the pause button's action the way the system would.
        self.extension("perform", "RunPluginAction", "--plugin", "downloads", "--action", "pausar")
        carried_out = re.compile(r"comando (\S+): downloads → pausar$", re.MULTILINE)
        self.wait_until(lambda: carried_out.search(self.log.read_text()),
                        "the host to carry out the command")
        name = carried_out.search(self.log.read_text()).group(1)
        self.assertRegex(name, COMMAND_FILE)
        self.assertFalse((self.actions / name).exists(), "the host left the command file")
        self.assertEqual(sorted(path.name for path in self.actions.iterdir()), [],
                         "something is left in actions/")

        # The gallery offers the host's plugins by their names, descriptions and sizes.
        gallery = json.loads(self.extension("configurations"))
        self.assertEqual([widget["kind"] for widget in gallery],
                         [f"tavrinel.slot.{slot}" for slot in range(1, 9)])
        for slot, widget in enumerate(gallery, start=1):
            with self.subTest(gallery=widget["kind"]):
                plugin = by_slot.get(slot)
                if plugin is None:
                    self.assertEqual((widget["displayName"], widget["description"],
                                      widget["supportedFamilies"]), ("Plugin", "", []))
                    continue
                self.assertEqual(widget["displayName"], f"{plugin['icon']} {plugin['name']}")
                self.assertEqual(widget["description"], plugin["description"])
                sizes = plugin.get("sizes", list(FAMILIES))
                self.assertEqual(widget["supportedFamilies"], [FAMILIES[size] for size in sizes])

        # Each slot draws what its plugin published.
        for plugin in plugins:
            with self.subTest(slot=plugin["slot"], plugin=plugin["id"]):
                tree, content = self.render_published(plugin)
                self.assertIs(content["running"], True)
                self.assertDrawsContent(tree, plugin, content)

        # Paused, the download holds still; the next drawing shows the paused state and offers
        # to continue.
        self.wait_until(lambda: json.loads(self.content_bytes("downloads"))["actions"][0]["id"]
                        == "continuar", "the host to publish the paused download")
        tree, content = self.render_published(downloads)
        self.assertTrue(content["subtitle"].endswith("· pausado"), content["subtitle"])
        self.assertDrawsContent(tree, downloads, content)
        self.assertEqual(links(tree)[0], link("downloads", "continuar"))

        # Ended, the host leaves every widget showing it closed, with its note.
        self.assertEqual(self.stop_host(), 0, self.log.read_text())
        for plugin in plugins:
            with self.subTest(closed=plugin["id"]):
                content = json.loads(self.content_bytes(plugin["id"]))
                self.assertIs(content["running"], False)
                tree = self.render(plugin["slot"])
                self.assertEqual(tree["widgetURL"], link(plugin["id"]))
                self.assertIn(content["note"], texts(tree))
                self.assertEqual(links(tree), [])


if __name__ == "__main__":
    unittest.main()
