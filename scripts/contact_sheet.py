#!/usr/bin/env python3
"""Draws the widgets of the demo into PNG files and gathers them in an HTML contact sheet.

Two shared folders are drawn, each slot in the three families, light and dark, beside its gallery
configuration:
  - the bundled examples/ (through the data home given with --examples-home);
  - what the demo host publishes when the bundle's launcher starts it with a throw-away home,
    then the download after the extension performed its pause action, then every widget after
    the host ended.

Standard library only.
usage: contact_sheet.py --bundle APP --examples-home DIR --group ID --out DIR [--road DIR]
"""

import argparse
import html
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

FAMILIES = ["small", "medium", "large"]
APPEARANCES = ["light", "dark"]
SIZES = {"small": (170, 170), "medium": (364, 170), "large": (364, 382)}  # points
# The action the demo performs, as a button of the widget would ask for it.
ACTION_PLUGIN, ACTION = "downloads", "pausar"
WAIT_SECONDS = 30


class DemoError(Exception):
    pass


class Extension:
    """The bundle's widget extension, run against one data home."""

    def __init__(self, bundle, data_home):
        self.program = (bundle / "Contents" / "PlugIns" / "TavrinelWidgets.appex" / "Contents" /
                        "MacOS" / "TavrinelWidgets")
        self.environment = dict(os.environ, XDG_DATA_HOME=str(data_home))

    def run(self, *arguments):
        result = subprocess.run([str(self.program), *arguments], env=self.environment,
                                capture_output=True, timeout=WAIT_SECONDS)
        if result.returncode != 0:
            raise DemoError(f"TavrinelWidgets {' '.join(arguments)}: "
                            f"{result.stderr.decode(errors='replace').strip()}")
        return result.stdout

    def configurations(self):
        return {widget["kind"]: widget for widget in json.loads(self.run("configurations"))}

    def render(self, kind, family, appearance, output):
        self.run("render", kind, "--family", family, "--appearance", appearance,
                 "--format", "png", "-o", str(output))


class Section:
    """One part of the sheet: a heading, some notes, and rows of slots drawn into a folder."""

    def __init__(self, title, folder, notes=()):
        self.title, self.folder, self.notes = title, folder, list(notes)
        self.rows = []  # (configuration, {(family, appearance): file})

    def draw(self, extension, kinds):
        self.folder.mkdir(parents=True, exist_ok=True)
        configurations = extension.configurations()
        jobs = []
        for kind in kinds:
            files = {}
            for family in FAMILIES:
                for appearance in APPEARANCES:
                    files[family, appearance] = self.folder / f"{kind}-{family}-{appearance}.png"
                    jobs.append((kind, family, appearance, files[family, appearance]))
            self.rows.append((configurations[kind], files))
        with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            list(pool.map(lambda job: extension.render(*job), jobs))
        return self


def draw_examples(bundle, examples_home, out):
    extension = Extension(bundle, examples_home)
    kinds = [f"tavrinel.slot.{slot}" for slot in range(1, 9)]
    section = Section("The bundled examples/", out / "examples",
                      ["Each slot of examples/widgets/ as the extension draws it."])
    return section.draw(extension, kinds)


class Host:
    """The demo host, started by the bundle's launcher in a throw-away home."""

    def __init__(self, bundle, group, home):
        self.data_home = home / "data"
        root = self.data_home / "group-containers" / group
        self.widgets, self.actions = root / "widgets", root / "actions"
        self.log_path = home / "host.log"
        environment = {"HOME": str(home), "XDG_DATA_HOME": str(self.data_home),
                       "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8",
                       # A safety net: the host ends by itself should this script be killed.
                       "TAVRINEL_DEMO_SECONDS": "120"}
        with open(self.log_path, "w") as log:
            self.process = subprocess.Popen(
                [str(bundle / "Contents" / "MacOS" / "Tavrinel")], cwd=home, env=environment,
                stdin=subprocess.DEVNULL, stdout=log, stderr=log)

    def wait_until(self, condition, what):
        deadline = time.monotonic() + WAIT_SECONDS
        while not condition():
            if self.process.poll() is not None:
                raise DemoError(f"the host ended (status {self.process.returncode}) before "
                                f"{what}:\n{self.log()}")
            if time.monotonic() > deadline:
                raise DemoError(f"waited {WAIT_SECONDS} s in vain for {what}:\n{self.log()}")
            time.sleep(0.05)

    def published_plugins(self):
        """The plugins of the index, once the index and their contents are written."""
        index = self.widgets / "index.json"
        self.wait_until(index.exists, "the index file")
        plugins = json.loads(index.read_text(encoding="utf-8"))["plugins"]
        self.wait_until(lambda: all((self.widgets / f"{p['id']}.json").exists() for p in plugins),
                        "every plugin's content")
        return sorted(plugins, key=lambda plugin: plugin["slot"])

    def content(self, plugin_id):
        return json.loads((self.widgets / f"{plugin_id}.json").read_bytes())

    def log(self):
        return self.log_path.read_text(errors="replace")

    def stop(self):
        """Ends the host as the desktop would; its exit status."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            return self.process.wait(WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return "killed"


def host_road(bundle, group, out):
    """Draws what the host published, performs one action and draws its effect, then stops the
    host and draws what it left."""
    with tempfile.TemporaryDirectory(prefix="tavrinel-demo-") as home:
        host = Host(bundle, group, Path(home))
        extension = Extension(bundle, host.data_home)
        try:
            plugins = host.published_plugins()
            kinds = [f"tavrinel.slot.{plugin['slot']}" for plugin in plugins]
            published = Section("The demo host, started by the bundle's launcher", out / "host",
                                ["What the host published into a throw-away home."]
                                ).draw(extension, kinds)

            extension.run("perform", "RunPluginAction", "--plugin", ACTION_PLUGIN,
                          "--action", ACTION)
            host.wait_until(lambda: not any(host.actions.glob("*.json")),
                            "the host to carry out and remove the command file")
            host.wait_until(lambda: host.content(ACTION_PLUGIN)["actions"][0]["id"] != ACTION,
                            "the host to publish the action's effect")
            slot = next(plugin["slot"] for plugin in plugins if plugin["id"] == ACTION_PLUGIN)
            acted = Section(f"After RunPluginAction --plugin {ACTION_PLUGIN} --action {ACTION}",
                            out / "host" / "after-action",
                            ["The extension left a command file in actions/; the host carried "
                             "it out, removed it and published the paused download."]
                            ).draw(extension, [f"tavrinel.slot.{slot}"])
        finally:
            status = host.stop()
        if status != 0:
            raise DemoError(f"the host ended with status {status}:\n{host.log()}")
        ended = Section("After the host ended", out / "host" / "ended",
                        ["The host marks its widgets closed when it stops. Its log:", host.log()]
                        ).draw(extension, kinds)
        return [published, acted, ended]


class RoadSection:
    """widgetd's pictures of the placed widgets, before and after the click (road.json)."""

    def __init__(self, folder):
        self.record = json.loads((folder / "road.json").read_text(encoding="utf-8"))
        self.folder = folder
        clicked = self.record["clicked"]
        self.title = "The road through widgetd: a click reaches the running host"
        self.notes = [
            f"widgetd click at {clicked['point'][0]:g}, {clicked['point'][1]:g} opened "
            f"{clicked['opened']}; the desktop sent it to the running host over the session "
            "bus, the host acted, republished and reloaded through the control library, and "
            "widgetd drew the widget anew. Its buttons before: "
            f"{', '.join(self.record['linksBefore'])}; after: "
            f"{', '.join(self.record['linksAfter'])}.",
            "The host's log:\n" + self.record["hostLog"]]
        self.rows = []

    def html(self, sheet_folder):
        parts = ['<div class="grid light road">']
        for moment in ("before", "after"):
            for widget in self.record["widgets"]:
                width, height = SIZES[widget["family"]]
                source = (self.folder / widget[moment]).relative_to(sheet_folder).as_posix()
                clicked = " (clicked)" if widget["id"] == self.record["clicked"]["widget"] else ""
                parts.append(f'<figure><img src="{html.escape(source)}" width="{width}" '
                             f'height="{height}" alt="{html.escape(widget["kind"])} {moment}">'
                             f'<figcaption class="caption">{html.escape(widget["kind"])} '
                             f'{moment}{clicked}</figcaption></figure>')
        parts.append("</div>")
        return "".join(parts)


STYLE = """
body { font: 14px/1.4 Inter, system-ui, sans-serif; margin: 24px; background: #f4f5f8; color: #1b1d24; }
h1 { font-size: 22px; } h2 { font-size: 18px; margin-top: 40px; border-bottom: 1px solid #ccd; }
.slot { display: flex; gap: 20px; margin: 18px 0; align-items: flex-start; }
.info { width: 230px; flex: none; }
.info .kind { font: 12px monospace; color: #667; }
.info .name { font-weight: 600; font-size: 16px; }
.info .description { color: #445; margin: 4px 0; }
.family { display: inline-block; font-size: 11px; padding: 1px 6px; margin: 2px 2px 0 0;
          border-radius: 8px; background: #dfe8ff; }
.family.off { background: #eee; color: #999; text-decoration: line-through; }
.grid { display: grid; grid-template-columns: 170px 364px 364px; gap: 12px; padding: 12px;
        border-radius: 12px; align-items: start; }
.grid.light { background: #dde1ea; } .grid.dark { background: #202228; margin-top: 6px; }
figure { margin: 0; position: relative; }
figure img { display: block; border-radius: 16px; }
figure.off img { opacity: 0.35; }
figure.off figcaption { position: absolute; top: 6px; right: 6px; font-size: 11px;
        background: #b3261e; color: white; padding: 1px 6px; border-radius: 6px; }
.grid.road { grid-template-columns: repeat(4, 364px); }
figcaption.caption { font-size: 12px; color: #445; margin-top: 4px; }
pre { background: #fff; padding: 8px; border-radius: 6px; font-size: 12px; white-space: pre-wrap; }
"""


def slot_html(configuration, files, sheet_folder):
    supported = {family.removeprefix("system").lower()
                 for family in configuration["supportedFamilies"]}
    chips = "".join(f'<span class="family{"" if f in supported else " off"}">{f}</span>'
                    for f in FAMILIES)
    parts = [f'<div class="slot"><div class="info">'
             f'<div class="kind">{html.escape(configuration["kind"])}</div>'
             f'<div class="name">{html.escape(configuration["displayName"])}</div>'
             f'<div class="description">{html.escape(configuration["description"])}</div>'
             f'{chips}</div><div>']
    for appearance in APPEARANCES:
        parts.append(f'<div class="grid {appearance}">')
        for family in FAMILIES:
            width, height = SIZES[family]
            source = files[family, appearance].relative_to(sheet_folder).as_posix()
            offered = family in supported
            parts.append(
                f'<figure{"" if offered else " class=off"}>'
                f'<img src="{html.escape(source)}" width="{width}" height="{height}" '
                f'alt="{html.escape(configuration["kind"])} {family} {appearance}">'
                f'{"" if offered else "<figcaption>not offered</figcaption>"}</figure>')
        parts.append("</div>")
    parts.append("</div></div>")
    return "".join(parts)


def write_sheet(sections, out):
    body = ["<!DOCTYPE html><html lang=en><head><meta charset=utf-8>",
            "<title>Tavrinel widgets: contact sheet</title>", f"<style>{STYLE}</style></head>",
            "<body><h1>Tavrinel widgets: contact sheet</h1>",
            "<p>Every slot in the small, medium and large families, light and dark. Families a "
            "slot does not offer in the gallery are dimmed and marked.</p>"]
    body.append("<ul>" + "".join(f'<li><a href="#section-{number}">{html.escape(section.title)}</a>'
                                 for number, section in enumerate(sections, start=1)) + "</ul>")
    for number, section in enumerate(sections, start=1):
        body.append(f'<h2 id="section-{number}">{html.escape(section.title)}</h2>')
        for note in section.notes:
            tag = "pre" if "\n" in note else "p"
            body.append(f"<{tag}>{html.escape(note)}</{tag}>")
        for configuration, files in section.rows:
            body.append(slot_html(configuration, files, out))
        if isinstance(section, RoadSection):
            body.append(section.html(out))
    body.append("</body></html>\n")
    sheet = out / "index.html"
    sheet.write_text("\n".join(body), encoding="utf-8")
    return sheet


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bundle", type=Path, required=True, help="the assembled Tavrinel.app")
    parser.add_argument("--examples-home", type=Path, required=True,
                        help="a data home whose group container is examples/")
    parser.add_argument("--group", required=True, help="the application group identifier")
    parser.add_argument("--out", type=Path, required=True, help="folder for the sheet and PNGs")
    parser.add_argument("--road", type=Path, help="the road/ folder of scripts/demo_road.py")
    arguments = parser.parse_args()

    out = arguments.out.resolve()
    for folder in ("examples", "host"):
        shutil.rmtree(out / folder, ignore_errors=True)
    try:
        bundle = arguments.bundle.resolve()
        sections = [draw_examples(bundle, arguments.examples_home.resolve(), out)]
        sections += host_road(bundle, arguments.group, out)
        if arguments.road:
            sections.append(RoadSection(arguments.road.resolve()))
    except DemoError as error:
        print(f"contact_sheet: {error}", file=sys.stderr)
        return 1
    sheet = write_sheet(sections, out)
    pictures = sum(len(files) for section in sections for _, files in section.rows)
    if arguments.road:
        pictures += 2 * len(sections[-1].record["widgets"])
    print(f"{pictures} pictures; contact sheet: {sheet}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
