#!/usr/bin/env python3
"""The whole road of a button, headless, on a private session bus of its own:

  widgetd serves the bundle's extension; the demo host, started by the bundle's launcher,
  publishes its plugins; their widgets are placed; a click on the download's Pause button
  through `widgetd click` reaches the running host as a deep link over the bus; the host pauses
  the download, republishes and reloads through the control library; widgetd draws the widget
  anew, with the Continue button in place of Pause.

Prints each step. The pictures before and after the click, and what happened, go to
OUT/road/ (road.json), for the contact sheet. Everything started here is ended by its process
id, also when a step fails. Standard library only.

usage: demo_road.py --bundle APP --group ID --out DIR
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

# The same throw-away session bus the tests start, imported without leaving compiled files
# in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "support"))
from private_bus import PrivateBus  # noqa: E402

APP_ID = "app.tavrinel.Tavrinel"
HOST_NAME = "app.tavrinel.WidgetHost1"
PLUGIN, ACTION, EFFECT = "downloads", "pausar", "continuar"
FAMILY = "medium"
WAIT_SECONDS = 30


class RoadError(Exception):
    pass


def step(text):
    print(f"-- {text}", flush=True)


def link_url(plugin, action=None):
    return f"tavrinel://widget/{plugin}" + (f"/{action}" if action else "")


class Road:
    """The programs of the road, each ended by its process id when the road ends."""

    def __init__(self, bundle, group, home):
        self.bundle, self.home = bundle, home
        contents = bundle / "Contents"
        self.widgetd = contents / "Helpers" / "widgetd"
        self.launcher = contents / "MacOS" / "Tavrinel"
        # Beside the bundle in the build tree: the desktop file and the service that lets the
        # bus start the launcher.
        self.desktop_file = bundle.parent / f"{APP_ID}.desktop"
        self.app_services = bundle.parent / "dbus-1" / "services"
        self.container = home / "data" / "group-containers" / group
        self.widgets = self.container / "widgets"
        self.pictures = home / "cache" / "tavrinel" / "widgets"
        self.environment = {
            "HOME": str(home), "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8",
            "XDG_DATA_HOME": str(home / "data"), "XDG_CONFIG_HOME": str(home / "config"),
            "XDG_CACHE_HOME": str(home / "cache"), "XDG_STATE_HOME": str(home / "state"),
            "XDG_DATA_DIRS": str(home / "no-system-data"),
            "XDG_CONFIG_DIRS": str(home / "no-system-config"),
            # No desktop's appearance leaks in: widgetd's own setting decides.
            "GSETTINGS_BACKEND": "memory",
            # A safety net: the host ends by itself should this script be killed.
            "TAVRINEL_DEMO_SECONDS": "120"}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.environment[name] = os.environ[name]
        self.processes = []  # (name, Popen), in the order started

    # -- the programs

    def start(self, name, arguments, log):
        with open(self.home / log, "ab") as output:
            process = subprocess.Popen([str(a) for a in arguments], cwd=self.home,
                                       env=self.environment, stdin=subprocess.DEVNULL,
                                       stdout=output, stderr=output)
        self.processes.append((name, process))
        return process

    def start_bus(self):
        try:
            bus = PrivateBus(self.home, self.environment, service_dirs=[self.app_services],
                             log_path=self.home / "bus.log")
        except RuntimeError as error:
            raise RoadError(str(error)) from error
        self.processes.append(("dbus-daemon", bus.daemon))
        self.environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address

    def end_all(self):
        """Ends what was started, the last first, each by its own process id."""
        statuses = {}
        for name, process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
            try:
                statuses[name] = process.wait(WAIT_SECONDS)
            except subprocess.TimeoutExpired:
                process.kill()
                statuses[name] = process.wait()
        self.processes = []
        return statuses

    def run(self, *arguments):
        result = subprocess.run([str(a) for a in arguments], env=self.environment,
                                capture_output=True, text=True, timeout=WAIT_SECONDS)
        if result.returncode != 0:
            raise RoadError(f"{' '.join(map(str, arguments))}: {result.stderr.strip()}")
        return result.stdout.strip()

    def has_owner(self, name):
        return self.run("gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                        "--object-path", "/org/freedesktop/DBus", "--method",
                        "org.freedesktop.DBus.NameHasOwner", name) == "(true,)"

    def read(self, log):
        path = self.home / log
        return path.read_text(errors="replace") if path.exists() else ""

    def wait_until(self, condition, what):
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            value = condition()
            if value:
                return value
            for name, process in self.processes:
                if process.poll() is not None:
                    raise RoadError(f"{name} ended (status {process.returncode}) before {what}")
            if time.monotonic() > deadline:
                raise RoadError(f"waited {WAIT_SECONDS} s in vain for {what}")
            time.sleep(0.05)

    # -- what the programs leave

    def content(self, plugin):
        try:
            return json.loads((self.widgets / f"{plugin}.json").read_bytes())
        except (FileNotFoundError, json.JSONDecodeError):
            return None  # not there yet, or being replaced

    def button(self, plugin):
        content = self.content(plugin)
        return content and content.get("actions") and content["actions"][0]["id"]

    def placed(self):
        return {widget["id"]: widget for widget in json.loads(self.run(self.widgetd, "list"))}

    def link_map(self, widget_id):
        try:
            return json.loads((self.pictures / f"{widget_id}.links.json").read_text())
        except (FileNotFoundError, json.JSONDecodeError):
            return None

    def picture_bytes(self, widget_id):
        path = self.pictures / f"{widget_id}@2.png"  # at widgetd's own scale
        return path.read_bytes() if path.exists() else None


def links_in(link_map):
    return [link["url"] for link in (link_map or {}).get("links", [])]


def drive(road, out):
    """The road itself; returns what road.json records."""
    step(f"a private session bus; the bus starts the launcher from {road.app_services}")
    road.start_bus()

    step("the desktop learns the bundle's desktop file (D-Bus activatable, tavrinel:// links)")
    applications = road.home / "data" / "applications"
    applications.mkdir(parents=True)
    shutil.copy(road.desktop_file, applications)
    road.run("update-desktop-database", applications)

    step(f"widgetd serves the bundle's extension ({road.widgetd})")
    road.start("widgetd", [road.widgetd, "serve", "--appearance", "light"], "widgetd.out")
    road.wait_until(lambda: road.has_owner(HOST_NAME), f"widgetd to own {HOST_NAME}")

    step(f"the demo host, started by the bundle's launcher ({road.launcher})")
    road.start("host", [road.launcher], "host.log")
    road.wait_until(lambda: road.has_owner(APP_ID), f"the host to own {APP_ID}")
    index = road.wait_until(lambda: (road.widgets / "index.json").exists()
                            and json.loads((road.widgets / "index.json").read_bytes()),
                            "the host's index")
    plugins = sorted(index["plugins"], key=lambda plugin: plugin["slot"])
    road.wait_until(lambda: all(road.content(p["id"]) for p in plugins), "every content")
    road.wait_until(lambda: road.button(PLUGIN) == ACTION, f"the {PLUGIN} widget's {ACTION}")

    step("placing the host's widgets: " + ", ".join(
        f"{p['id']} (tavrinel.slot.{p['slot']}, {FAMILY})" for p in plugins))
    placed = []
    for plugin in plugins:
        widget_id = road.run(road.widgetd, "place", f"tavrinel.slot.{plugin['slot']}", FAMILY)
        placed.append({"id": widget_id, "plugin": plugin["id"],
                       "kind": f"tavrinel.slot.{plugin['slot']}", "family": FAMILY})
    road.wait_until(lambda: all(w["picture"] for w in road.placed().values()),
                    "every widget's first picture")
    target = next(w for w in placed if w["plugin"] == PLUGIN)
    road.wait_until(lambda: link_url(PLUGIN, ACTION) in links_in(road.link_map(target["id"])),
                    f"a picture of {PLUGIN} with its {ACTION} button")
    before = {w["id"]: road.picture_bytes(w["id"]) for w in placed}
    before_links = road.link_map(target["id"])

    frame = next(link["frame"] for link in before_links["links"]
                 if link["url"] == link_url(PLUGIN, ACTION))
    x, y = frame[0] + frame[2] / 2, frame[1] + frame[3] / 2
    step(f"widgetd click {target['id']} {x:g} {y:g}: the {ACTION} button of {PLUGIN}")
    opened = road.run(road.widgetd, "click", target["id"], f"{x:g}", f"{y:g}")
    print(f"   widgetd opened {opened}", flush=True)
    if opened != link_url(PLUGIN, ACTION):
        raise RoadError(f"the click opened {opened}, not {link_url(PLUGIN, ACTION)}")

    road.wait_until(lambda: f"link: {PLUGIN} → {ACTION}" in road.read("host.log"),
                    "the host to act on the deep link")
    step(f"the host received the link over the bus and ran {PLUGIN} → {ACTION}")
    road.wait_until(lambda: road.button(PLUGIN) == EFFECT, "the host to republish")
    step(f"the host republished {PLUGIN}.json (its button is now {EFFECT}) and reloaded "
         "through the control library")
    road.wait_until(lambda: link_url(PLUGIN, EFFECT) in links_in(road.link_map(target["id"])),
                    f"widgetd's new picture with the {EFFECT} button")
    after = {w["id"]: road.picture_bytes(w["id"]) for w in placed}
    after_links = road.link_map(target["id"])
    step(f"widgetd drew {PLUGIN} anew: its buttons are now "
         + ", ".join(links_in(after_links)))

    folder = out / "road"
    shutil.rmtree(folder, ignore_errors=True)
    for moment, pictures in (("before", before), ("after", after)):
        (folder / moment).mkdir(parents=True)
        for widget in placed:
            name = f"{widget['kind']}-{widget['family']}.png"
            (folder / moment / name).write_bytes(pictures[widget["id"]])
            widget[moment] = f"{moment}/{name}"
    content = road.content(PLUGIN)
    return {"widgets": placed, "clicked": {"widget": target["id"], "point": [x, y],
                                           "opened": opened},
            "linksBefore": links_in(before_links), "linksAfter": links_in(after_links),
            "content": content}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bundle", type=Path, required=True, help="the assembled Tavrinel.app")
    parser.add_argument("--group", required=True, help="the application group identifier")
    parser.add_argument("--out", type=Path, required=True, help="folder for road/")
    arguments = parser.parse_args()
    out = arguments.out.resolve()

    with tempfile.TemporaryDirectory(prefix="tavrinel-road-") as folder:
        road = Road(arguments.bundle.resolve(), arguments.group, Path(folder))
        try:
            record = drive(road, out)
        except (RoadError, subprocess.TimeoutExpired) as error:
            road.end_all()
            print(f"demo_road: {error}\n-- widgetd's log:\n"
                  f"{road.read('state/tavrinel/widgetd.log')}\n-- the host's log:\n"
                  f"{road.read('host.log')}", file=sys.stderr)
            return 1
        step("ending the host, widgetd and the bus")
        statuses = road.end_all()
        record["hostLog"] = road.read("host.log")
        record["widgetdLog"] = road.read("state/tavrinel/widgetd.log")
        record["statuses"] = statuses
    (out / "road" / "road.json").write_text(json.dumps(record, ensure_ascii=False, indent=1))
    if statuses.get("host") != 0 or statuses.get("widgetd") != 0:
        print(f"demo_road: the host or widgetd ended badly: {statuses}", file=sys.stderr)
        return 1
    step(f"done: the pictures before and after the click are in {out / 'road'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
