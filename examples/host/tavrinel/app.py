"""The host's main loop: publish, act on deep links and command files, repeat until told to
stop."""

import datetime
import json
import os
import signal
import time
import urllib.parse

from .bus import ApplicationService, Mailbox
from .container import Container
from .control import Control
from .log import log
from .plugins import demo_plugins

# How often the plugins move on and the command files are looked at.
TICK_SECONDS = 0.5


def parse_deep_link(link):
    """tavrinel://widget/<plugin>[/<action>] as (plugin, action or None); None if not ours."""
    parts = urllib.parse.urlsplit(link)
    if parts.scheme != "tavrinel" or parts.netloc != "widget":
        return None
    segments = [urllib.parse.unquote(s) for s in parts.path.split("/")[1:]]
    if not segments or not segments[0] or len(segments) > 2:
        return None
    return segments[0], segments[1] if len(segments) == 2 else None


def read_command(path):
    """A command file's (plugin, action); raises ValueError with the reason when malformed."""
    try:
        command = json.loads(path.read_bytes())
    except (OSError, UnicodeDecodeError, json.JSONDecodeError) as error:
        raise ValueError(f"não é JSON legível: {error}") from error
    if not isinstance(command, dict):
        raise ValueError("não é um objeto JSON")
    plugin, action = command.get("plugin"), command.get("action")
    if not isinstance(plugin, str) or not isinstance(action, str):
        raise ValueError('"plugin" e "action" precisam ser textos')
    return plugin, action


class Host:
    def __init__(self, container, control=None, plugins=None, clock=datetime.datetime.now):
        self.container = container
        self.control = control
        self.plugins = {plugin.id: plugin for plugin in (plugins or demo_plugins())}
        self.clock = clock
        self.published = {}  # plugin id -> the content last written

    def run_action(self, plugin_id, action, source):
        plugin = self.plugins.get(plugin_id)
        if plugin is None:
            log(f"{source}: plugin desconhecido {plugin_id!r}")
        elif not plugin.perform(action):
            log(f"{source}: ação desconhecida {action!r} do plugin {plugin_id!r}")
        else:
            log(f"{source}: {plugin_id} → {action}")

    def open_link(self, link):
        log(f"link recebido: {link}")
        target = parse_deep_link(link)
        if target is None:
            log(f"link ignorado, não é tavrinel://widget/…: {link}")
        elif target[1] is not None:
            self.run_action(target[0], target[1], "link")

    def carry_out_commands(self):
        """Runs and removes every command file; a malformed one is set aside, not lost."""
        for path in self.container.command_files():
            try:
                plugin_id, action = read_command(path)
            except ValueError as error:
                rejected = self.container.actions / "recusados"
                rejected.mkdir(exist_ok=True)
                os.replace(path, rejected / path.name)
                log(f"comando {path.name} recusado ({error}); guardado em {rejected}")
                continue
            self.run_action(plugin_id, action, f"comando {path.name}")
            path.unlink(missing_ok=True)

    def publish_index(self):
        for plugin in self.plugins.values():
            for name, data in plugin.images().items():
                self.container.write_bytes(name, data)
        self.container.write_json(
            "index.json", {"plugins": [plugin.info() for plugin in self.plugins.values()]})
        if self.control:
            self.control.refresh_gallery()

    def publish_contents(self, stopped=False):
        """Rewrites the contents that changed and asks their widgets to reload."""
        now = self.clock()
        for plugin in self.plugins.values():
            content = plugin.content(now)
            if stopped:
                content = {"plugin": plugin.id, "running": False,
                           "note": f"Tavrinel fechado às {now:%H:%M}"}
            if self.published.get(plugin.id) == content:
                continue
            self.container.write_json(f"{plugin.id}.json", content)
            self.published[plugin.id] = content
            if self.control:
                self.control.reload(plugin.slot)

    def tick(self, seconds):
        for plugin in self.plugins.values():
            plugin.tick(seconds)


def demo_duration(environ):
    """TAVRINEL_DEMO_SECONDS as a number of seconds, or None to run until stopped."""
    text = environ.get("TAVRINEL_DEMO_SECONDS", "")
    if not text:
        return None
    seconds = float(text)
    if not seconds > 0 or seconds == float("inf"):
        raise ValueError(text)
    return seconds


def main(arguments, environ=os.environ):
    try:
        duration = demo_duration(environ)
    except ValueError:
        log(f"TAVRINEL_DEMO_SECONDS precisa ser um número positivo de segundos, "
            f"não {environ['TAVRINEL_DEMO_SECONDS']!r}")
        return 2
    try:
        container = Container.from_environment(environ)
    except RuntimeError as error:
        log(str(error))
        return 2

    mailbox = Mailbox()
    for number in (signal.SIGTERM, signal.SIGINT):
        signal.signal(number, lambda *_: mailbox.stop())

    # One host per user: the bus name is settled before anything is published.
    service = ApplicationService.start(mailbox)
    if service.outcome == ApplicationService.TAKEN:
        return 0

    host = Host(container, Control.load(environ))
    log(f"publicando em {container.root}")
    for argument in arguments:
        host.open_link(argument)
    host.publish_index()
    if host.control:
        placed = host.control.placed_kinds()
        if placed is None:
            log("o host de widgets não respondeu")
        else:
            log(f"widgets colocados: {', '.join(placed) if placed else 'nenhum'}")
    serve(host, mailbox, duration)
    # The widgets show the host closed before the name is free for the next one.
    service.close()
    log("encerrado")
    return 0


def serve(host, mailbox, duration=None):
    """Acts on links and command files and republishes, until stopped or `duration` seconds
    have passed; then leaves every widget showing the host closed."""
    started = last = time.monotonic()
    while True:
        for link in mailbox.take_links():
            host.open_link(link)
        host.carry_out_commands()
        host.publish_contents()
        left = None if duration is None else duration - (time.monotonic() - started)
        if mailbox.stopping or (left is not None and left <= 0):
            break
        mailbox.wait(TICK_SECONDS if left is None else min(TICK_SECONDS, left))
        current = time.monotonic()
        host.tick(current - last)
        last = current

    for link in mailbox.take_links():
        host.open_link(link)
    host.carry_out_commands()
    host.publish_contents(stopped=True)
